/*
 * Checks how a picture gets its colour profile and transforms, and how the profile of a display is
 * found. Profiles pass through the tests as Little CMS handles or as serialised bytes: bytes are
 * set as the ICC block of a bitmap, the file is saved and loaded, and the attached profile is
 * compared by its description. The wording of diagnostics is checked as well, through a temporary
 * debug sink and captured output. The display tests start an X server of their own, publish a
 * profile on its root window, and are skipped where Xvfb is not available.
 */
#include "tl/files/freeimage_codec.h"
#include "tl/decoder/decoded_bitmap.h"
#include "tl/files/freeimage_load.h"
#include "tl/colour/image_icc.h"
#include "tl/colour/monitor_profile_helper.h"
#include "tl/core/debug_output.h"

#include "xvfb_server.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace image_icc_test {

// Collects what goes to debug_out while it lives, the terminal switch off.
struct debug_capture
{
    // Must stay the first member: members are initialised in order of declaration, and the sink
    // installed below appends to this string. The destructor puts the old sink back before the
    // string goes away.
    std::string text;
    bool const was_on = tl::debug_to_terminal();
    // The sink holds the address of this object, so a capture must not be copied or moved.
    // Captures that overlap must end in the reverse order of their creation, or an older sink
    // would be put back too early.
    tl::debug_sink previous = tl::set_debug_sink([this](char const* s, std::size_t n) { text.append(s, n); });
    debug_capture() { tl::set_debug_to_terminal(false); }
    ~debug_capture()
    {
        tl::set_debug_sink(std::move(previous));
        tl::set_debug_to_terminal(was_on);
    }
};

QString desc(cmsHPROFILE p)
{
    return tl::monitor_profile_helper::get_profile_description(p);
}

// The owning handle is a temporary that lives to the end of the return expression, so the profile
// is still open while its bytes are made.
QByteArray adobe_bytes()
{
    return tl::icc_profile_bytes(tl::load_adobe_rgb_profile().get());
}

// The caller has to release the bitmap with freeimage_unload. Two rows of 8 bytes are filled with
// 60, 70 and so on up to 210, so no value wraps and all of them differ.
FIBITMAP* small_bitmap()
{
    tl::freeimage_init();
    FIBITMAP* dib = FreeImage_Allocate(2, 2, 32, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK);
    BYTE* p = FreeImage_GetBits(dib);
    for (unsigned i = 0; i < FreeImage_GetPitch(dib) * 2; ++i)
        p[i] = BYTE(60 + i * 10);
    return dib;
}

TEST(image_icc, fixed_point_helpers)
{
    // The format has 16 fraction bits: 0.5 x 65536 = 32768, -98304 / 65536 = -1.5 and 114688 /
    // 65536 = 1.75.
    EXPECT_EQ(tl::cmsDoubleTo15Fixed16(0.5), 32768);
    EXPECT_DOUBLE_EQ(tl::cms15Fixed16toDouble(-98304), -1.5);
    EXPECT_DOUBLE_EQ(tl::cms15Fixed16toDouble(98304 + 16384), 1.75);
    EXPECT_EQ(tl::cmsAdjustEndianess32(0x01020304u), 0x04030201u);
}

TEST(image_icc, built_in_adobe_rgb_profile)
{
    tl::cms_profile const p = tl::load_adobe_rgb_profile();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(desc(p.get()), "Adobe RGB (1998)");
    EXPECT_EQ(cmsGetColorSpace(p.get()), cmsSigRgbData);
    // Its red primary: converting AdobeRGB red to sRGB leaves out of gamut
    // red, clipped but still the dominant channel.
    tl::cms_profile const srgb(cmsCreate_sRGBProfile());
    tl::cms_transform fwd, rev;
    // 64 is the size of a pixel in bits, four channels of 16 as in px below. The forward transform
    // goes from the first profile to the second, and the reverse one goes back.
    tl::create_transforms(p.get(), srgb.get(), 64, 0, fwd, rev);
    ASSERT_NE(fwd, nullptr);
    ASSERT_NE(rev, nullptr);
    uint16_t px[4] = {65535, 0, 0, 65535};
    // Input and output are the same array, so the fourth channel keeps its 65535 whether it is
    // copied or left alone.
    cmsDoTransform(fwd.get(), px, px, 1);
    EXPECT_GT(px[0], 60000);
    EXPECT_LT(px[1], 20000);
    EXPECT_EQ(px[3], 65535);
    // A description of ten characters comes back as exactly ten.
    EXPECT_EQ(get_profile_info(srgb.get(), cmsInfoDescription).size(), QString("sRGB built-in").size());
    EXPECT_TRUE(get_profile_info(nullptr, cmsInfoDescription).isEmpty());

    // The capture starts only now, so the line about the missing profile is the only text that may
    // be in it.
    testing::internal::CaptureStderr();
    tl::cms_transform a, b;
    tl::create_transforms(nullptr, p.get(), 32, 0, a, b);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "create_transform from_profile is nullptr. Can't create transform!\n");
    EXPECT_EQ(a, nullptr);
}

// Loads skip the conversion of pictures whose profile is the built-in sRGB:
// that holds only while sRGB to sRGB leaves every colour as it is.
TEST(image_icc, built_in_srgb_is_recognised_and_converts_to_itself)
{
    tl::cms_profile srgb(cmsCreate_sRGBProfile());
    QByteArray const bytes = tl::icc_profile_bytes(srgb.get());
    ASSERT_GT(bytes.size(), 128);
    QByteArray other_date = bytes;
    // Byte 30 lies in the creation date, bytes 24 to 35 of the header. A profile that differs only
    // there still counts as the built-in one.
    other_date[30] = char(other_date[30] ^ 0x5a);
    QByteArray other_tag = bytes;
    // This byte lies behind the header, in the contents of the profile, where a single changed bit
    // makes it another profile. The size check above keeps both indexes in range.
    other_tag[bytes.size() - 9] = char(other_tag[bytes.size() - 9] ^ 1);
    EXPECT_TRUE(tl::is_builtin_srgb_profile(bytes));
    EXPECT_TRUE(tl::is_builtin_srgb_profile(other_date));
    EXPECT_FALSE(tl::is_builtin_srgb_profile(other_tag));
    EXPECT_FALSE(tl::is_builtin_srgb_profile(adobe_bytes()));
    EXPECT_FALSE(tl::is_builtin_srgb_profile(bytes.left(bytes.size() - 4)));
    EXPECT_FALSE(tl::is_builtin_srgb_profile(QByteArray()));

    tl::cms_transform forward, reverse;
    // One handle may serve as source and target. Little CMS transforms do not need their profiles
    // after creation, which is why the profile can be closed before they are used.
    tl::create_transforms(srgb.get(), srgb.get(), 32, 0, forward, reverse);
    srgb.reset();
    ASSERT_TRUE(forward && reverse);
    // Every colour once, with alphas that vary along the rows.
    std::vector<std::uint32_t> in(std::size_t(1) << 24);
    for (std::uint32_t c = 0; c < in.size(); ++c)
        in[c] = c | (c * 2654435761u & 0xff000000u);
    for (cmsHTRANSFORM t : {forward.get(), reverse.get()}) {
        // In place, as loads convert.
        std::vector<std::uint32_t> out = in;
        cmsDoTransform(t, out.data(), out.data(), cmsUInt32Number(out.size()));
        // Differences are counted and checked once, because a check for each pixel could print
        // millions of failures.
        std::size_t differing = 0;
        for (std::size_t k = 0; k < in.size(); ++k)
            differing += out[k] != in[k];
        EXPECT_EQ(differing, 0u);
    }
}

// Two decodes of one file each attach a built-in sRGB profile; made in
// different seconds they still carry the same bytes.
TEST(image_icc, built_in_srgb_made_at_another_time_saves_as_the_same_bytes)
{
    QByteArray const bytes = tl::icc_profile_bytes(tl::cms_profile(cmsCreate_sRGBProfile()).get());
    ASSERT_GT(bytes.size(), 128);
    QByteArray earlier = bytes;
    // The date is six big-endian 16-bit numbers in bytes 24 to 35, so byte 35 is the low byte of
    // the seconds. The conditions here and below pick a value unlike the present one, so both
    // bytes are sure to change.
    earlier[35] = char(earlier.at(35) == 0 ? 1 : 0); // another second
    earlier[31] = char(earlier.at(31) == 1 ? 2 : 1); // another day
    tl::cms_profile const then(cmsOpenProfileFromMem(earlier.constData(), cmsUInt32Number(earlier.size())));
    ASSERT_TRUE(then);
    // The comparison is with the bytes of the fresh profile and not with earlier: serialising a
    // built-in sRGB profile gives one result whatever its date.
    EXPECT_EQ(tl::icc_profile_bytes(then.get()), bytes);
    // Another profile keeps its own bytes.
    EXPECT_NE(tl::icc_profile_bytes(nullptr), bytes);
}

TEST(image_icc, profile_from_exif_tags)
{
    const QString uncalibrated = "Uncalibrated", r03 = "R03 - DCF option file (Adobe RGB)", r98 = "R98 - DCF basic file (sRGB)",
                  srgb_lower = "srgb", srgb = "sRGB";
    // One combination of EXIF tags with the expected debug line and profile. A null pointer stands
    // for a tag that the picture does not have.
    struct row
    {
        const QString* color_space;
        const QString* interop;
        const char* line;
        const char* description;
    };
    // AdobeRGB needs both tags, Uncalibrated together with the R03 text. The match on sRGB is
    // exact: the lower-case srgb ends in the same profile, but by way of the guess, as its debug
    // line shows.
    const row rows[] = {
        {nullptr, nullptr, "EXIF profile detection failed or not available. Assuming sRGB", "sRGB built-in"},
        {&uncalibrated, &r03, "AdobeRGB profile detected", "Adobe RGB (1998)"},
        {&uncalibrated, &r98, "Can't figure out color profile via EXIF! Assuming sRGB", "sRGB built-in"},
        {&uncalibrated, nullptr, "Can't figure out color profile via EXIF! Assuming sRGB", "sRGB built-in"},
        {&srgb_lower, nullptr, "Can't figure out color profile via EXIF! Assuming sRGB", "sRGB built-in"},
        {&srgb, nullptr, "sRGB profile detected", "sRGB built-in"},
    };
    for (const row& r : rows)
    {
        FIBITMAP* dib = small_bitmap();
        QByteArray bytes;
        testing::internal::CaptureStdout();
        std::string debug_text;
        tl::cms_profile p;
        {
            // The inner block ends the capture before any check runs, so messages of failing
            // checks do not go to this sink. The text is copied out first because it dies with the
            // capture.
            debug_capture debug;
            p = tl::determine_image_profile(dib, {r.color_space, r.interop}, "Image", bytes);
            debug_text = debug.text;
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the terminal gets no colour lines";
        tl::freeimage_unload(dib);
        EXPECT_EQ(debug_text, std::string("Image has no embedded ICC profile. Trying EXIF... ") + r.line + "\n");
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(desc(p.get()), r.description);
        // The last argument receives the serialised form of the profile that was chosen, also when
        // none was embedded.
        EXPECT_EQ(bytes, tl::icc_profile_bytes(p.get()));
    }

    // An embedded profile wins over the tags.
    FIBITMAP* dib = small_bitmap();
    // The tag passed below says sRGB, so an AdobeRGB result can come only from this block.
    tl::set_icc_block(dib, adobe_bytes());
    QByteArray bytes;
    auto debug = std::make_unique<debug_capture>();
    tl::cms_profile p = tl::determine_image_profile(dib, {&srgb, nullptr}, "x.png", bytes);
    EXPECT_EQ(debug->text, "x.png has embedded ICC profile. Description: Adobe RGB (1998)\n");
    EXPECT_EQ(desc(p.get()), "Adobe RGB (1998)");

    // A broken embedded profile does not end the load: sRGB instead.
    tl::set_icc_block(dib, QByteArray(300, '\x42'));
    // The old capture goes first: it puts back the sink from before it.
    debug.reset();
    // With a plain assignment the new capture would be built while the old one still lives, and
    // the old destructor would then take the new sink away.
    debug = std::make_unique<debug_capture>();
    p = tl::determine_image_profile(dib, {}, "Image", bytes);
    EXPECT_NE(debug->text.find("broken embedded ICC profile"), std::string::npos);
    debug.reset();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(desc(p.get()), "sRGB built-in");
    tl::freeimage_unload(dib);
}

TEST(image_icc, non_d50_profiles_are_converted_unless_ignored)
{
    // AdobeRGB with its header illuminant changed to D65.
    QByteArray d65 = adobe_bytes();
    // The white point as X, Y and Z in 15.16 fixed point. D65 has an X of 0.9505, where D50 has
    // 0.9642.
    const int xyz[3] = {tl::cmsDoubleTo15Fixed16(0.9505), tl::cmsDoubleTo15Fixed16(1.0), tl::cmsDoubleTo15Fixed16(1.089)};
    // The illuminant takes bytes 68 to 79 of the header, four for each value with the high byte
    // first, hence the shifts 24, 16, 8 and 0.
    for (int i = 0; i < 3; ++i)
        for (int b = 0; b < 4; ++b)
            d65[68 + 4 * i + b] = char(xyz[i] >> (24 - 8 * b));
    // The block only points at the bytes of d65 and does not own them, so d65 must stay alive and
    // unchanged while the block is in use.
    FIICCPROFILE block{0, static_cast<DWORD>(d65.size()), d65.data()};
    EXPECT_FALSE(tl::icc_block_is_d50(&block));
    const QByteArray adobe = adobe_bytes();
    FIICCPROFILE adobe_block{0, static_cast<DWORD>(adobe.size()), const_cast<char*>(adobe.constData())};
    EXPECT_TRUE(tl::icc_block_is_d50(&adobe_block));
    EXPECT_FALSE(tl::icc_block_is_d50(nullptr));

    QTemporaryDir dir;
    FIBITMAP* dib = small_bitmap();
    tl::set_icc_block(dib, d65);
    const QString path = dir.filePath("d65.tif");
    ASSERT_TRUE(tl::freeimage_save_bitmap(dib, path, -1, QString()));

    // 0 selects sRGB and 1 AdobeRGB. 7 selects nothing known: it is reported on stderr and handled
    // as sRGB, so a bad setting does not stop the load.
    for (int fallback : {0, 7, 1})
    {
        tl::freeimage_load_options options;
        options.non_d50_profile_fallback = fallback;
        debug_capture debug;
        testing::internal::CaptureStderr();
        tl::freeimage_loaded loaded = tl::freeimage_load_file(path, options);
        const std::string out = debug.text;
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_NE(loaded.bitmap, nullptr);
        EXPECT_NE(out.find("Profile does NOT have a D50 illuminant. "), std::string::npos);
        EXPECT_EQ(err.find("Unknown fallback profile selected. Fallback to sRGB!!!") != std::string::npos, fallback == 7);
        EXPECT_EQ(desc(loaded.profile.get()), fallback == 1 ? "Adobe RGB (1998)" : "sRGB built-in");
        // The block has to be replaced along with the pixels. With the old one left in place,
        // saving and loading the picture again would convert it a second time.
        EXPECT_TRUE(tl::icc_block_is_d50(FreeImage_GetICCProfile(loaded.bitmap)));
        tl::release(loaded);
    }
    tl::freeimage_load_options ignore;
    // With this option the picture keeps its own block, so it is still not D50 after the load.
    ignore.ignore_non_d50_profile = true;
    tl::freeimage_loaded kept = tl::freeimage_load_file(path, ignore);
    EXPECT_FALSE(tl::icc_block_is_d50(FreeImage_GetICCProfile(kept.bitmap)));
    tl::release(kept);
    tl::freeimage_unload(dib);
}

TEST(image_icc, layouts_kept_as_decoded_get_no_transforms)
{
    // AdobeRGB with a D65 header illuminant, which asks for a conversion.
    QByteArray d65 = adobe_bytes();
    const int xyz[3] = {tl::cmsDoubleTo15Fixed16(0.9505), tl::cmsDoubleTo15Fixed16(1.0), tl::cmsDoubleTo15Fixed16(1.089)};
    for (int i = 0; i < 3; ++i)
        for (int b = 0; b < 4; ++b)
            d65[68 + 4 * i + b] = char(xyz[i] >> (24 - 8 * b));

    tl::freeimage_init();
    const unsigned w = 64, h = 64;
    FIBITMAP* dib = FreeImage_AllocateT(FIT_INT16, w, h, 16);
    ASSERT_NE(dib, nullptr);
    for (unsigned y = 0; y < h; ++y)
    {
        auto* row = reinterpret_cast<int16_t*>(FreeImage_GetScanLine(dib, y));
        // The largest value is 63 x 517 + 63 x 131 - 16000 = 24824 and the smallest is -16000, so
        // the rows hold both signs and stay within 16 bits.
        for (unsigned x = 0; x < w; ++x)
            row[x] = int16_t(int(x * 517 + y * 131) - 16000);
    }
    tl::set_icc_block(dib, d65);
    QTemporaryDir dir;
    const QString path = dir.filePath("int16.tif");
    ASSERT_TRUE(FreeImage_Save(FIF_TIFF, dib, path.toUtf8().constData(), 0));

    // The messages of this load are not under test. They are captured and dropped.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    tl::freeimage_loaded loaded = tl::freeimage_load_file(path, tl::freeimage_load_options());
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    ASSERT_NE(loaded.bitmap, nullptr);
    EXPECT_EQ(FreeImage_GetImageType(loaded.bitmap), FIT_INT16);
    ASSERT_NE(loaded.profile, nullptr);
    EXPECT_FALSE(tl::icc_block_is_d50(FreeImage_GetICCProfile(loaded.bitmap)));
    // A profile without transforms is a valid result of a load, so callers must test these handles
    // before using them.
    EXPECT_EQ(loaded.forward, nullptr);
    EXPECT_EQ(loaded.reverse, nullptr);
    ASSERT_EQ(FreeImage_GetWidth(loaded.bitmap), w);
    ASSERT_EQ(FreeImage_GetHeight(loaded.bitmap), h);
    // The loader keeps rows top first.
    auto expect_same_rows = [&] {
        // FreeImage numbers scan lines from the bottom, so row y of the loaded bitmap is row h - 1
        // - y of the source. Only the w x 2 = 128 bytes of pixels are compared and not the padding
        // a row may have.
        for (unsigned y = 0; y < h; ++y)
            ASSERT_EQ(memcmp(FreeImage_GetScanLine(loaded.bitmap, y), FreeImage_GetScanLine(dib, h - 1 - y), w * 2), 0)
                << y;
    };
    expect_same_rows();

    // A transform of 4-byte pixels is not run over 2-byte rows.
    tl::cms_profile const srgb(cmsCreate_sRGBProfile());
    tl::cms_transform fwd, rev;
    tl::create_transforms(loaded.profile.get(), srgb.get(), 32, 0, fwd, rev);
    ASSERT_NE(fwd, nullptr);
    // Run over this bitmap, the transform would take 64 x 4 = 256 bytes for each row of 128 and
    // write past its end. The call has to notice this and leave the pixels alone.
    tl::apply_transform_in_place(loaded.bitmap, fwd.get());
    expect_same_rows();
    EXPECT_FALSE(tl::icc_transformable(loaded.bitmap));
    tl::release(loaded);
    tl::freeimage_unload(dib);
}

TEST(image_icc, primary_display_profile_from_the_x_root_window)
{
    xvfb_server server;
    if (server.name().isEmpty())
        GTEST_SKIP() << "Xvfb is not available";
    // DISPLAY belongs to the whole process, so the old value is kept and put back for the tests
    // that follow.
    const QByteArray old_display = qgetenv("DISPLAY");
    qputenv("DISPLAY", server.name());
    // Nothing has been published on this server yet, and a missing property gives a null profile.
    EXPECT_EQ(tl::monitor_profile_helper::get_primary_display_profile(), nullptr);

    Display* d = XOpenDisplay(server.name().constData());
    ASSERT_NE(d, nullptr);
    const QByteArray adobe = adobe_bytes();
    XChangeProperty(d, DefaultRootWindow(d), XInternAtom(d, "_ICC_PROFILE", False), XA_CARDINAL, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(adobe.constData()), adobe.size());
    // Xlib only queues requests. Waiting here makes sure that the server has the property before
    // the lookup asks for it.
    XSync(d, False);
    XCloseDisplay(d);
    tl::cms_profile const p = tl::monitor_profile_helper::get_primary_display_profile();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(desc(p.get()), "Adobe RGB (1998)");
    EXPECT_EQ(tl::monitor_profile_helper::get_profile_copyright(p.get()), "No copyright, use freely");
    // A null value means that the variable was not set, which is not the same as set but empty, so
    // it is removed instead of set to nothing.
    if (old_display.isNull())
        qunsetenv("DISPLAY");
    else
        qputenv("DISPLAY", old_display);
}

TEST(image_icc, display_profile_of_a_widget_and_window_moves)
{
    xvfb_server server;
    if (server.name().isEmpty())
        GTEST_SKIP() << "Xvfb is not available";
    const QByteArray old_display = qgetenv("DISPLAY");
    qputenv("DISPLAY", server.name());
    QWidget widget;
    widget.setGeometry(10, 10, 50, 40);
    tl::monitor_profile_helper helper;
    bool found = false;
    // The same helper is asked before and after the property exists, so an empty first answer must
    // not be remembered for the second.
    EXPECT_EQ(helper.get_display_profile(&widget, &found), nullptr);
    EXPECT_FALSE(found);

    Display* d = XOpenDisplay(server.name().constData());
    ASSERT_NE(d, nullptr);
    const QByteArray adobe = adobe_bytes();
    XChangeProperty(d, DefaultRootWindow(d), XInternAtom(d, "_ICC_PROFILE", False), XA_CARDINAL, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(adobe.constData()), adobe.size());
    XSync(d, False);
    XCloseDisplay(d);
    tl::cms_profile const p = helper.get_display_profile(&widget, &found);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(found);
    EXPECT_EQ(desc(p.get()), "Adobe RGB (1998)");

    // The first move only learns the screen; staying on it announces nothing.
    QSignalSpy changed(&helper, &tl::monitor_profile_helper::profile_changed);
    // The spy is created after the lookups, so its count covers these two moves alone.
    helper.window_moved(&widget);
    helper.window_moved(&widget);
    EXPECT_EQ(changed.count(), 0);
    if (old_display.isNull())
        qunsetenv("DISPLAY");
    else
        qputenv("DISPLAY", old_display);
}

} // namespace image_icc_test
