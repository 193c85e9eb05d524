/*
 * Writes small synthetic images with the project's FreeImage wrappers, reads them back and
 * compares pixels, ICC profile, pixel type and error codes. Most tests follow one path: a
 * patterned bitmap is built in memory, saved into a temporary folder, loaded again and released.
 * Where the file itself matters, the exiftool program reads its tags, so a mistake shared by the
 * saver and the loader still shows. Other tests check lookup tables and the byte-array callbacks
 * directly, or run several threads against the library's process-wide state. Bitmaps made here are
 * freed with freeimage_unload, load results with release.
 */
#include "tl/files/freeimage_codec.h"
#include "tl/decoder/decoded_bitmap.h"
#include "tl/files/freeimage_file_extensions.h"
#include "tl/files/freeimage_load.h"
#include "tl/colour/monitor_profile_helper.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <FreeImage.h>

#include <atomic>
#include <iostream>
#include <sstream>
#include <thread>

#include <cstring>

// Named, not anonymous: test sources are compiled together in batches.
namespace freeimage_codec_test {

// A 32-bit BGRA bitmap, top row first, with a recognisable pattern.
FIBITMAP* make_bgra(int w, int h)
{
    // Set up here, so a test that starts by building a bitmap needs no call of its own. The caller
    // owns the result and frees it with freeimage_unload.
    tl::freeimage_init();
    FIBITMAP* dib = FreeImage_Allocate(w, h, 32, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK);
    for (int y = 0; y < h; ++y)
    {
        BYTE* row = FreeImage_GetScanLine(dib, y);
        for (int x = 0; x < w; ++x)
        {
            // The casts wrap modulo 256: red climbs by 20 per column to 240 at x = 12, and x = 13
            // gives 260, stored as 4. Wider images therefore repeat values, which does no harm
            // because images are compared byte for byte at the same position.
            row[4 * x + FI_RGBA_RED] = BYTE(x * 20);
            row[4 * x + FI_RGBA_GREEN] = BYTE(y * 30);
            row[4 * x + FI_RGBA_BLUE] = BYTE(200 - x * y);
            row[4 * x + FI_RGBA_ALPHA] = 255;
        }
    }
    return dib;
}

// Joins the rows in scan line order, without the padding at their ends. Two bitmaps give equal
// bytes only when width, depth and pixels agree; padding, whose content means nothing, cannot
// cause a difference.
QByteArray pixels_of(FIBITMAP* dib)
{
    QByteArray out;
    const unsigned row = FreeImage_GetLine(dib);
    for (unsigned y = 0; y < FreeImage_GetHeight(dib); ++y)
        out.append(reinterpret_cast<const char*>(FreeImage_GetScanLine(dib, int(y))), int(row));
    return out;
}

// The temporary that owns the profile lives until the end of the full expression, so the raw
// handle from get() stays valid while the bytes are produced.
QByteArray adobe_bytes()
{
    return tl::icc_profile_bytes(tl::load_adobe_rgb_profile().get());
}

// Asks exiftool for one tag; -s3 prints the bare value without the tag name. A program that cannot
// be started also ends in "<timeout>", since waitForFinished returns false then too, so a missing
// exiftool shows up as that text in the failed comparison.
QString exiftool_value(const QString& path, const QString& tag)
{
    QProcess p;
    p.start("exiftool", {"-s3", "-" + tag, path});
    if (!p.waitForFinished(60000))
        return "<timeout>";
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QString description(cmsHPROFILE p)
{
    return tl::monitor_profile_helper::get_profile_description(p);
}


// Decoders report from several threads at once: every message stays one
// whole line.
TEST(freeimage_codec, error_messages_from_two_threads_stay_whole_lines)
{
    tl::freeimage_init();
    std::ostringstream captured;
    // The messages arrive on std::cerr, so its buffer is swapped for the duration of the threads.
    // It has to be put back before captured is destroyed, and only after both joins, or a late
    // message would escape the capture.
    std::streambuf* const old = std::cerr.rdbuf(captured.rdbuf());
    auto report = [](int thread) {
        for (int i = 0; i < 300; ++i)
            FreeImage_OutputMessageProc(FIF_PNG, "broken stream %d of thread %d", i, thread);
    };
    std::thread a(report, 1), b(report, 2);
    a.join();
    b.join();
    std::cerr.rdbuf(old);
    std::istringstream lines(captured.str());
    int whole = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.empty())
            continue;
        // rfind with position 0 asks whether the line starts with this prefix. Together with the
        // next two checks it catches a line cut short, one begun by another message, and two
        // messages run together.
        EXPECT_EQ(line.rfind("FreeImage Error (fif=13, format=PNG Format): 'broken stream ", 0), 0u) << line;
        EXPECT_EQ(line.find("FreeImage", 1), std::string::npos) << line;
        EXPECT_EQ(line.back(), '\'') << line;
        ++whole;
    }
    // Two threads with 300 messages each: a lost message changes the count even if the remaining
    // lines are whole.
    EXPECT_EQ(whole, 600);
}

TEST(freeimage_codec, save_flag_table)
{
    struct row
    {
        FREE_IMAGE_FORMAT fif;
        int quality;
        int flags;
    };
    // For JPEG the quality sits in the low bits, capped at 100: 85 is 0x55 and 150 becomes 0x64,
    // the same as the default of -1. For PNG the quality is divided by ten and capped at 9, so 55
    // gives 5 and both 99 and 100 give 9; 5 would give zero and has a flag of its own. TIFF, BMP
    // and TARGA rows show flags that do not follow the quality.
    const row rows[] = {
        {FIF_JPEG, -1, 0x8064}, {FIF_JPEG, 85, 0x8055}, {FIF_JPEG, 0, 0x8000}, {FIF_JPEG, 150, 0x8064},
        {FIF_PNG, -1, 1},       {FIF_PNG, 5, 0x100},    {FIF_PNG, 10, 1},      {FIF_PNG, 55, 5},
        {FIF_PNG, 99, 9},       {FIF_PNG, 100, 9},      {FIF_TIFF, -1, 0x4000}, {FIF_TIFF, 3, 0x4000},
        {FIF_BMP, 50, 0},       {FIF_TARGA, -1, 0},
    };
    for (const row& r : rows)
        EXPECT_EQ(tl::freeimage_save_flags(r.fif, r.quality), r.flags) << r.fif << " q " << r.quality;
    EXPECT_EQ(tl::freeimage_load_flags(FIF_JPEG, false), JPEG_ACCURATE);
    EXPECT_EQ(tl::freeimage_load_flags(FIF_PNG, true), 0);
    tl::freeimage_init();
    // The RAW format number is looked up by name among the registered plugins, hence the init
    // before it. The second argument adds the lowest bit for RAW, whereas for PNG above it changes
    // nothing.
    EXPECT_EQ(tl::freeimage_load_flags(FreeImage_GetFIFFromFormat("RAW"), false), 0x100);
    EXPECT_EQ(tl::freeimage_load_flags(FreeImage_GetFIFFromFormat("RAW"), true), 0x101);
}

TEST(freeimage_codec, file_type_table_and_pattern_lists)
{
    // The number comes from the text after the last dot, compared without regard to case. The
    // whole extension must match: jpg2 is known, but jpeg2000 gives -1, as does a name without a
    // dot.
    EXPECT_EQ(tl::FreeImage_get_file_type("archive.tar.PNG"), 13);
    EXPECT_EQ(tl::FreeImage_get_file_type("a.jpg2"), 31);
    EXPECT_EQ(tl::FreeImage_get_file_type("b.raw"), 34);
    EXPECT_EQ(tl::FreeImage_get_file_type("c.wdp"), 36);
    EXPECT_EQ(tl::FreeImage_get_file_type("noextension"), -1);
    EXPECT_EQ(tl::FreeImage_get_file_type("d.jpeg2000"), -1);
    EXPECT_EQ(tl::FreeImage_get_file_type("x/y.Tga"), 17);

    const QStringList& normal = tl::freeimage_file_extensions::filter_normal();
    const QStringList& raw = tl::freeimage_file_extensions::filter_raw();
    EXPECT_EQ(normal.size(), 48);
    EXPECT_EQ(raw.size(), 42);
    EXPECT_EQ(normal.first(), "*.png");
    EXPECT_EQ(normal.last(), "*.xpm");
    EXPECT_EQ(raw.first(), "*.3fr");
    EXPECT_EQ(raw.last(), "*.x3f");
    // Order counts as well as content: the 48 normal patterns come first, then the 42 raw ones.
    EXPECT_EQ(tl::freeimage_file_extensions::filter_all(), normal + raw);
}

TEST(freeimage_codec, byte_array_io)
{
    FreeImageIO io;
    // Without write access the write callback is null, so the second argument decides whether the
    // same table can be used for saving.
    setQByteArrayIO(&io, false);
    EXPECT_EQ(io.write_proc, nullptr);
    setQByteArrayIO(&io, true);
    ASSERT_NE(io.write_proc, nullptr);

    QByteArray thirty(30, 'x');
    QByteArrayIOHandle h{&thirty, 0};
    char buf[40];
    // Like fread, the callback returns whole items, not bytes: 30 bytes hold 7 items of 4. The
    // position still moves to 30, not 28, because the two bytes of the incomplete item are
    // consumed too.
    EXPECT_EQ(io.read_proc(buf, 4, 10, &h), 7u);
    EXPECT_EQ(h.pos, 30);
    EXPECT_EQ(io.read_proc(buf, 4, 10, &h), 0u);
    EXPECT_EQ(io.seek_proc(&h, -10, SEEK_END), 0);
    EXPECT_EQ(io.tell_proc(&h), 20);
    // A seek before the start is refused and leaves the position at 20. A seek past the end, to 50
    // of 30 bytes, is accepted, and the next read then returns nothing.
    EXPECT_EQ(io.seek_proc(&h, -1, SEEK_SET), -1);
    EXPECT_EQ(h.pos, 20);
    EXPECT_EQ(io.seek_proc(&h, 50, SEEK_SET), 0);
    EXPECT_EQ(io.read_proc(buf, 1, 1, &h), 0u);

    QByteArray empty;
    QByteArrayIOHandle w{&empty, 0};
    char hundred[100];
    std::memset(hundred, 7, 100);
    // One item of 100 bytes, so the result is 1 although the array grows by 100.
    EXPECT_EQ(io.write_proc(hundred, 100, 1, &w), 1u);
    EXPECT_EQ(empty.size(), 100);

    // FreeImage writes and reads whole files through the callbacks.
    FIBITMAP* dib = make_bgra(9, 5);
    QByteArray file;
    QByteArrayIOHandle out{&file, 0};
    ASSERT_TRUE(FreeImage_SaveToHandle(FIF_PNG, dib, &io, &out, 0));
    QByteArrayIOHandle in{&file, 0};
    EXPECT_EQ(FreeImage_GetFileTypeFromHandle(&io, &in), FIF_PNG);
    // Loading starts at the handle's current position, so it is put back to the first byte after
    // the type check.
    in.pos = 0;
    FIBITMAP* back = FreeImage_LoadFromHandle(FIF_PNG, &io, &in, 0);
    ASSERT_NE(back, nullptr);
    // Brings the decoded image to the depth of the original so the bytes can be compared. The
    // conversion returns a separate bitmap, which is why three are unloaded below.
    FIBITMAP* back32 = FreeImage_ConvertTo32Bits(back);
    EXPECT_EQ(pixels_of(back32), pixels_of(dib));
    tl::freeimage_unload(back32);
    tl::freeimage_unload(back);
    tl::freeimage_unload(dib);
}

TEST(freeimage_codec, round_trip_per_format_keeps_pixels_and_profile)
{
    QTemporaryDir dir;
    const QByteArray adobe = adobe_bytes();
    ASSERT_FALSE(adobe.isEmpty());
    struct fmt
    {
        const char* name;
        bool lossless;
        bool carries_profile;
        int width = 16, height = 8;
    };
    // JPEG 2000 fails below 32 pixels per side.
    const fmt formats[] = {{"png", true, true},   {"tif", true, true},  {"jpg", false, true},
                           {"webp", false, true}, {"bmp", true, false}, {"tga", true, false},
                           {"j2k", false, false, 64, 64}, {"jp2", false, false, 64, 64}};
    for (const fmt& f : formats)
    {
        SCOPED_TRACE(f.name);
        FIBITMAP* dib = make_bgra(f.width, f.height);
        tl::set_icc_block(dib, adobe);
        const QByteArray before = pixels_of(dib);
        const QString path = dir.filePath(QString("round.") + f.name);
        ASSERT_TRUE(tl::freeimage_save_bitmap(dib, path, -1, QString()));
        // The saver may need another pixel layout for the file, but must make that change on a
        // copy: callers go on using their bitmap after a save.
        EXPECT_EQ(pixels_of(dib), before) << "the image in memory is unchanged";
        tl::freeimage_unload(dib);
        if (f.carries_profile) {
            EXPECT_EQ(exiftool_value(path, "ICC_Profile:ProfileDescription"), "Adobe RGB (1998)");
        }

        tl::freeimage_load_options options;
        options.ignore_non_d50_profile = true;
        tl::freeimage_loaded loaded = tl::freeimage_load_file(path, options);
        ASSERT_NE(loaded.bitmap, nullptr);
        EXPECT_EQ(loaded.load_error, 0);
        EXPECT_EQ(FreeImage_GetBPP(loaded.bitmap), 32u);
        EXPECT_NE(loaded.forward, nullptr);
        // A file without an embedded profile comes back with the built-in sRGB one, so a loaded
        // image has a profile either way.
        EXPECT_EQ(description(loaded.profile.get()), f.carries_profile ? "Adobe RGB (1998)" : "sRGB built-in");
        if (f.lossless)
        {
            QByteArray rgb = pixels_of(loaded.bitmap), expected = before;
            EXPECT_EQ(rgb.size(), expected.size());
            // Every fourth byte is alpha, and it is left out for BMP alone; PNG, TIFF and TGA must
            // bring back alpha as well. The lossy formats are checked for depth and profile, not
            // for pixel values.
            for (int i = 0; i < rgb.size(); ++i)
                if (i % 4 != 3 || f.name != std::string("bmp")) {
                    ASSERT_EQ(rgb[i], expected[i]) << i;
                }
        }
        tl::release(loaded);
    }

    // The JPEG XR encoder of the system library fails: the save says so and
    // an existing file stays as it was.
    const QString jxr = dir.filePath("round.jxr");
    {
        // The inner block closes the file, so "old" is on disk before the save is tried.
        QFile f(jxr);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    FIBITMAP* dib = make_bgra(64, 64);
    EXPECT_FALSE(tl::freeimage_save_bitmap(dib, jxr, -1, QString()));
    tl::freeimage_unload(dib);
    QFile f(jxr);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old"));
}

TEST(freeimage_codec, jpeg_from_rgba_and_format_choice)
{
    QTemporaryDir dir;
    FIBITMAP* dib = make_bgra(8, 8);
    tl::set_icc_block(dib, adobe_bytes());
    const QString jpg = dir.filePath("a.jpg");
    ASSERT_TRUE(tl::freeimage_save_bitmap(dib, jpg, 85, QString()));
    EXPECT_EQ(exiftool_value(jpg, "File:BitsPerSample"), "8");
    // Three components: the alpha channel of the 32-bit bitmap is dropped on the way into the
    // JPEG.
    EXPECT_EQ(exiftool_value(jpg, "File:ColorComponents"), "3");
    EXPECT_EQ(exiftool_value(jpg, "ICC_Profile:ProfileDescription"), "Adobe RGB (1998)");

    const QString png_named_jpg = dir.filePath("b.jpg");
    // The last argument names the format and wins over the extension, in either letter case. A
    // name nobody knows falls back to the extension, and when that is unknown too the save fails
    // and creates no file.
    ASSERT_TRUE(tl::freeimage_save_bitmap(dib, png_named_jpg, -1, "PNG"));
    EXPECT_EQ(exiftool_value(png_named_jpg, "File:FileType"), "PNG");
    ASSERT_TRUE(tl::freeimage_save_bitmap(dib, dir.filePath("c.png"), -1, "jpg"));
    EXPECT_EQ(exiftool_value(dir.filePath("c.png"), "File:FileType"), "JPEG");
    ASSERT_TRUE(tl::freeimage_save_bitmap(dib, dir.filePath("d.tif"), -1, "NOSUCHFORMAT"));
    EXPECT_EQ(exiftool_value(dir.filePath("d.tif"), "File:FileType"), "TIFF");
    EXPECT_FALSE(tl::freeimage_save_bitmap(dib, dir.filePath("e.unknown"), -1, QString()));
    EXPECT_FALSE(QFile::exists(dir.filePath("e.unknown")));

    // Decoding goes by the name for files and by the content in memory.
    tl::freeimage_loaded by_name = tl::freeimage_load_file(png_named_jpg, {});
    EXPECT_EQ(by_name.bitmap, nullptr);
    // PNG content under a .jpg name: the file exists but cannot be decoded as JPEG, which is error
    // 2. A file that is not there gives error 1.
    EXPECT_EQ(by_name.load_error, 2);
    QFile f(png_named_jpg);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    tl::freeimage_loaded by_content = tl::freeimage_load_memory(f.readAll(), {});
    EXPECT_NE(by_content.bitmap, nullptr);
    tl::release(by_content);

    tl::freeimage_loaded missing = tl::freeimage_load_file(dir.filePath("missing.png"), {});
    EXPECT_EQ(missing.load_error, 1);
    ASSERT_TRUE(QFile::copy(jpg, dir.filePath("PHOTO.JPG")));
    tl::freeimage_loaded upper = tl::freeimage_load_file(dir.filePath("PHOTO.JPG"), {});
    EXPECT_NE(upper.bitmap, nullptr);
    tl::release(upper);
    tl::freeimage_unload(dib);
}

TEST(freeimage_codec, file_names_are_used_as_given)
{
    QTemporaryDir dir;
    FIBITMAP* dib = make_bgra(4, 4);
    const QString name = QString::fromUtf8("\xC3\xA9.png");  // precomposed e acute
    ASSERT_TRUE(tl::freeimage_save_bitmap(dib, dir.filePath(name), -1, QString()));
    // The folder listing must return the same code points. A saver that decomposed the letter into
    // e plus a combining accent would write a file that looks alike but has another name.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{name});
    tl::freeimage_loaded loaded = tl::freeimage_load_file(dir.filePath(name), {});
    EXPECT_NE(loaded.bitmap, nullptr);
    tl::release(loaded);
    tl::freeimage_unload(dib);
}

TEST(freeimage_codec, pixel_layouts_after_decoding)
{
    QTemporaryDir dir;
    tl::freeimage_init();

    // 16-bit grey: scaled from its own minimum and maximum to 32-bit grey.
    FIBITMAP* grey = FreeImage_AllocateT(FIT_UINT16, 2, 1);
    reinterpret_cast<WORD*>(FreeImage_GetScanLine(grey, 0))[0] = 1000;
    reinterpret_cast<WORD*>(FreeImage_GetScanLine(grey, 0))[1] = 3000;
    ASSERT_TRUE(FreeImage_Save(FIF_PNG, grey, dir.filePath("grey16.png").toUtf8().constData(), 0));
    tl::freeimage_unload(grey);
    tl::freeimage_loaded g = tl::freeimage_load_file(dir.filePath("grey16.png"), {});
    ASSERT_NE(g.bitmap, nullptr);
    EXPECT_EQ(FreeImage_GetBPP(g.bitmap), 32u);
    const BYTE* gp = FreeImage_GetScanLine(g.bitmap, 0);
    // Offset 4 is the second pixel. The smallest value, 1000, becomes the darker end and the
    // largest, 3000, becomes 255, although 3000 is dark on the full 16-bit scale.
    EXPECT_LT(gp[0], gp[4]);
    EXPECT_EQ(gp[0], gp[1]);
    EXPECT_EQ(gp[4], 255);
    tl::release(g);

    // 48-bit TIFF: RGBA16 with opaque alpha, kept 16-bit.
    FIBITMAP* rgb16 = FreeImage_AllocateT(FIT_RGB16, 1, 1);
    *reinterpret_cast<FIRGB16*>(FreeImage_GetScanLine(rgb16, 0)) = {1234, 40000, 65535};
    ASSERT_TRUE(FreeImage_Save(FIF_TIFF, rgb16, dir.filePath("rgb48.tif").toUtf8().constData(), 0));
    tl::freeimage_unload(rgb16);
    tl::freeimage_loaded t = tl::freeimage_load_file(dir.filePath("rgb48.tif"), {});
    ASSERT_NE(t.bitmap, nullptr);
    EXPECT_EQ(FreeImage_GetImageType(t.bitmap), FIT_RGBA16);
    const FIRGBA16 px = *reinterpret_cast<FIRGBA16*>(FreeImage_GetScanLine(t.bitmap, 0));
    EXPECT_EQ(px.red, 1234);
    EXPECT_EQ(px.green, 40000);
    EXPECT_EQ(px.blue, 65535);
    EXPECT_EQ(px.alpha, 65535);
    // Saving a 16-bit image where the format takes no 64-bit bitmap writes 8 bits.
    ASSERT_TRUE(tl::freeimage_save_bitmap(t.bitmap, dir.filePath("back.tif"), -1, QString()));
    // Three samples of 8 bits: both the extra depth and the alpha channel are gone from the file.
    EXPECT_EQ(exiftool_value(dir.filePath("back.tif"), "BitsPerSample"), "8 8 8");
    tl::release(t);

    // Float colour: scaled to 16 bits, truncated and clamped.
    for (FREE_IMAGE_TYPE type : {FIT_RGBAF, FIT_RGBF})
    {
        FIBITMAP* f = FreeImage_AllocateT(type, 1, 1);
        float* v = reinterpret_cast<float*>(FreeImage_GetScanLine(f, 0));
        // Chosen to hit each rule: 1.5 is clamped to 65535, 0.5 * 65535 = 32767.5 is cut to 32767,
        // and -0.2 is clamped to 0. The alpha 0.25 gives 16383.75, cut to 16383; without an alpha
        // channel the result is opaque.
        v[0] = 1.5f, v[1] = 0.5f, v[2] = -0.2f;
        if (type == FIT_RGBAF)
            v[3] = 0.25f;
        const QString path = dir.filePath(type == FIT_RGBAF ? "rgbaf.exr" : "rgbf.exr");
        // EXR_FLOAT stores full 32-bit floats instead of the default half precision, so rounding
        // in the file cannot shift the expected values.
        ASSERT_TRUE(FreeImage_Save(FIF_EXR, f, path.toUtf8().constData(), EXR_FLOAT));
        tl::freeimage_unload(f);
        tl::freeimage_loaded l = tl::freeimage_load_file(path, {});
        ASSERT_NE(l.bitmap, nullptr);
        ASSERT_EQ(FreeImage_GetImageType(l.bitmap), FIT_RGBA16);
        const FIRGBA16 q = *reinterpret_cast<FIRGBA16*>(FreeImage_GetScanLine(l.bitmap, 0));
        EXPECT_EQ(q.red, 65535);
        EXPECT_EQ(q.green, 32767);
        EXPECT_EQ(q.blue, 0);
        EXPECT_EQ(q.alpha, type == FIT_RGBAF ? 16383 : 65535);
        tl::release(l);
    }

    // 1-bit: a bilevel picture becomes 32-bit like every standard bitmap.
    FIBITMAP* mono = FreeImage_Allocate(8, 8, 1);
    ASSERT_TRUE(FreeImage_Save(FIF_PNG, mono, dir.filePath("mono.png").toUtf8().constData(), 0));
    tl::freeimage_unload(mono);
    tl::freeimage_loaded m = tl::freeimage_load_file(dir.filePath("mono.png"), {});
    ASSERT_NE(m.bitmap, nullptr);
    EXPECT_EQ(FreeImage_GetBPP(m.bitmap), 32u);
    const BYTE* mp = FreeImage_GetScanLine(m.bitmap, 0);
    // A new bitmap is zeroed, so the pixel decodes to black, with alpha added as opaque.
    EXPECT_EQ(mp[0], 0);
    EXPECT_EQ(mp[3], 255);
    EXPECT_EQ(m.load_error, 0);
    tl::release(m);
}

TEST(freeimage_codec, fast_png_branch_writes_rgba_with_profile)
{
    QTemporaryDir dir;
    FIBITMAP* dib = make_bgra(10, 6);
    tl::set_icc_block(dib, adobe_bytes());
    const QString path = dir.filePath("fast.png");
    ASSERT_TRUE(tl::freeimage_save_bitmap_fpng(dib, path, 90));
    EXPECT_EQ(exiftool_value(path, "ICC_Profile:ProfileDescription"), "Adobe RGB (1998)");
    tl::freeimage_load_options options;
    options.ignore_non_d50_profile = true;
    tl::freeimage_loaded loaded = tl::freeimage_load_file(path, options);
    ASSERT_NE(loaded.bitmap, nullptr);
    // Compares all four channels, so swapped red and blue or a lost alpha in this separate writer
    // would show.
    EXPECT_EQ(pixels_of(loaded.bitmap), pixels_of(dib));
    tl::release(loaded);
    tl::freeimage_unload(dib);
}

// Formats are looked up by name on every thread that decodes (the preview
// threads side by side): each lookup gives the format of its own name.
TEST(freeimage_codec, formats_looked_up_on_many_threads_at_once_are_each_right)
{
    struct
    {
        char const* name;
        FREE_IMAGE_FORMAT fif;
    } const names[] = {
        {"a.png", FIF_PNG}, {"b.tif", FIF_TIFF}, {"c.webp", FIF_WEBP}, {"d.jpeg", FIF_JPEG}, {"e.psd", FIF_PSD},
    };
    // Threads only count mismatches, and a single check follows the joins. An expectation inside
    // the loop could flood the output with up to 160000 failures.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20000; ++i) {
                // Adding the thread number shifts the sequence, so neighbouring threads ask for
                // different names at the same step. A result kept in shared storage would then be
                // overwritten with another format and be counted.
                auto const& n = names[(i + t) % std::size(names)];
                if (tl::freeimage_format_of_name(QByteArray(n.name)) != n.fif)
                    ++wrong;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);
}

} // namespace freeimage_codec_test
