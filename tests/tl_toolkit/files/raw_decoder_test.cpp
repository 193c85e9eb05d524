/*
 * Writes a small synthetic DNG, or a broken or specially built file, to a temporary folder and
 * checks what the RAW plugin registered with FreeImage makes of it. The flag word given to the
 * load picks the result: processed 16-bit or 8-bit pixels, the embedded preview, the bare sensor
 * values or the header alone. load_raw starts FreeImage, loads by the plugin's own format number
 * and hands back a bitmap that the test must unload. Other tests go through the general image load
 * or ask the plugin to recognise bytes in memory. The temporary folder must outlive the loads that
 * read from it.
 */
#include "tl_toolkit/synthetic_dng.h"
#include "tl/decoder/decoded_bitmap.h"

#include "tl/files/freeimage_codec.h"
#include "tl/files/freeimage_load.h"
#include "tl/files/freeimage_raw_plugin.h"
#include "tl/files/raw_decoder.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace raw_decoder_test {

// The folder is deleted together with this object, so keep it alive as long as the path is in use.
// The local QFile closes at the end of the constructor, which puts the bytes on disk before a load
// opens the path.
struct dng_file
{
    QTemporaryDir dir;
    QString path;
    dng_file(const QString& name = "shot.dng")
    {
        path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(test_dng::make());
    }
};

// Initialises FreeImage before asking for the format number, which belongs to a plugin registered
// at run time. Naming the format skips detection by content or extension. The caller owns the
// returned bitmap, which is null when the load fails.
FIBITMAP* load_raw(const QString& path, int flags)
{
    tl::freeimage_init();
    return FreeImage_Load(tl::freeimage_raw_format(), QFile::encodeName(path).constData(), flags);
}

TEST(raw_decoder, flag_word_settings)
{
    struct row
    {
        int flags;
        int fbdd;
        float threshold;
        tl::raw::mode mode;
    };
    using m = tl::raw::mode;
    // Each row gives the flags and the settings they must yield; the 0x0 row shows that -1 means
    // the flags chose nothing. Where bits combine, the rows fix which one wins: 0x40 alone gives
    // fbdd 2 but 0x60 gives 1, and 0x100 gives threshold 150 but 0x180 gives 100. Likewise 0x1
    // alone asks for the preview, yet 0x9 is unprocessed and 0x8001 is header only.
    const row rows[] = {
        {0x100, -1, 150.f, m::processed_16}, {0x180, -1, 100.f, m::processed_16},
        {0x300, -1, 150.f, m::processed_16}, {0x30, 0, -1.f, m::processed_16},
        {0x60, 1, -1.f, m::processed_16},    {0x40, 2, -1.f, m::processed_16},
        {0x9, -1, -1.f, m::unprocessed},     {0x8001, -1, -1.f, m::header_only},
        {0x1, -1, -1.f, m::embedded_preview}, {0x2, -1, -1.f, m::processed_8},
        {0x0, -1, -1.f, m::processed_16},
    };
    for (const row& r : rows)
    {
        const tl::raw::settings s = tl::raw::settings_from_flags(r.flags);
        EXPECT_EQ(s.fbdd_noiserd, r.fbdd) << std::hex << r.flags;
        EXPECT_EQ(s.threshold, r.threshold) << std::hex << r.flags;
        EXPECT_EQ(s.decode_mode, r.mode) << std::hex << r.flags;
    }
    // Half size is a setting of its own beside the mode, so the table above does not cover it.
    EXPECT_TRUE(tl::raw::settings_from_flags(0x4).half_size);
    EXPECT_FALSE(tl::raw::settings_from_flags(0x100).half_size);
}

TEST(raw_decoder, the_raw_format_replaces_freeimages_own)
{
    tl::freeimage_init();
    const FREE_IMAGE_FORMAT fif = tl::freeimage_raw_format();
    // FreeImage's unknown format is -1, so a negative number would mean that the plugin was not
    // registered.
    ASSERT_GE(fif, 0);
    EXPECT_EQ(FreeImage_GetFIFFromFormat("RAW"), fif);
    EXPECT_EQ(FreeImage_GetFIFFromFilename("a.DNG"), fif);
    EXPECT_EQ(FreeImage_GetFIFFromFilename("b.nef"), fif);
    EXPECT_STREQ(FreeImage_GetFIFDescription(fif), "RAW camera image");
    EXPECT_STREQ(FreeImage_GetFIFMimeType(fif), "image/x-dcraw");
    EXPECT_TRUE(FreeImage_FIFSupportsICCProfiles(fif));
    EXPECT_TRUE(FreeImage_FIFSupportsNoPixels(fif));
    EXPECT_FALSE(FreeImage_FIFSupportsWriting(fif));
    // With the built-in plugin disabled, the name and extension lookups above can only arrive at
    // the replacement. Were both enabled, two plugins would claim the same files.
    EXPECT_FALSE(FreeImage_IsPluginEnabled(FIF_RAW));
}

TEST(raw_decoder, default_mode_is_16_bit_linear_rgb)
{
    dng_file dng;
    FIBITMAP* dib = load_raw(dng.path, 0x100);
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(FreeImage_GetImageType(dib), FIT_RGB16);
    EXPECT_EQ(FreeImage_GetWidth(dib), 64u);
    EXPECT_EQ(FreeImage_GetHeight(dib), 48u);
    // The red ramp grows to the right (bottom-up rows: look at any row).
    const FIRGB16* row = reinterpret_cast<const FIRGB16*>(FreeImage_GetScanLine(dib, 20));
    // Compares columns 4 and 60 of one row: red must rise and blue must fall to the right, so
    // swapped channels or a mirrored row would fail here.
    EXPECT_LT(row[4].red, row[60].red);
    EXPECT_GT(row[4].blue, row[60].blue);
    tl::freeimage_unload(dib);

    FIBITMAP* eight = load_raw(dng.path, 0x2);
    ASSERT_NE(eight, nullptr);
    EXPECT_EQ(FreeImage_GetImageType(eight), FIT_BITMAP);
    EXPECT_EQ(FreeImage_GetBPP(eight), 24u);
    tl::freeimage_unload(eight);

    // Without a usable preview the preview mode gives the 8-bit image.
    FIBITMAP* preview = load_raw(dng.path, 0x1);
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(FreeImage_GetBPP(preview), 24u);
    tl::freeimage_unload(preview);
}

TEST(raw_decoder, header_only_and_unprocessed_modes)
{
    dng_file dng;
    FIBITMAP* header = load_raw(dng.path, 0x8001);
    ASSERT_NE(header, nullptr);
    // Type and size are filled in although no pixels were allocated, so code given such a bitmap
    // must ask FreeImage_HasPixels before it touches a scan line.
    EXPECT_FALSE(FreeImage_HasPixels(header));
    EXPECT_EQ(FreeImage_GetImageType(header), FIT_RGB16);
    EXPECT_EQ(FreeImage_GetWidth(header), 64u);
    tl::freeimage_unload(header);

    FIBITMAP* bayer = load_raw(dng.path, 0x9);
    ASSERT_NE(bayer, nullptr);
    EXPECT_EQ(FreeImage_GetImageType(bayer), FIT_UINT16);
    EXPECT_EQ(FreeImage_GetWidth(bayer), 64u);
    EXPECT_EQ(FreeImage_GetHeight(bayer), 48u);
    // Row 0 of the sensor is the bottom scan line; pixel (0, 0) is red.
    EXPECT_EQ(reinterpret_cast<const WORD*>(FreeImage_GetScanLine(bayer, 47))[0], 4000);
    EXPECT_EQ(reinterpret_cast<const WORD*>(FreeImage_GetScanLine(bayer, 47))[2], 4800);
    // FreeImage_GetMetadata lends a tag that the bitmap owns, so its value has to be read before
    // the bitmap is unloaded.
    FITAG* tag = nullptr;
    ASSERT_TRUE(FreeImage_GetMetadata(FIMD_COMMENTS, bayer, "Raw.BayerPattern", &tag));
    EXPECT_STREQ(static_cast<const char*>(FreeImage_GetTagValue(tag)), "RGGBRGGBRGGBRGGB");
    ASSERT_TRUE(FreeImage_GetMetadata(FIMD_COMMENTS, bayer, "Raw.Frame.Width", &tag));
    EXPECT_STREQ(static_cast<const char*>(FreeImage_GetTagValue(tag)), "64");
    tl::freeimage_unload(bayer);
}

TEST(raw_decoder, loads_as_rgba16_through_the_image_load_and_by_content)
{
    dng_file dng;
    tl::freeimage_loaded loaded = tl::freeimage_load_file(dng.path, {});
    ASSERT_NE(loaded.bitmap, nullptr);
    EXPECT_EQ(FreeImage_GetImageType(loaded.bitmap), FIT_RGBA16);
    EXPECT_NE(loaded.forward, nullptr);
    tl::release(loaded);

    // A DNG starts like a TIFF: only LibRaw tells it apart.
    QFile f(dng.path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    FreeImageIO io;
    setQByteArrayIO(&io, false);
    // The handle points at the byte array and carries the read position, so each check gets a
    // fresh one starting at 0.
    QByteArrayIOHandle h{&bytes, 0};
    EXPECT_TRUE(FreeImage_ValidateFromHandle(tl::freeimage_raw_format(), &io, &h));

    QByteArray tiny(20, 'x');
    QByteArrayIOHandle t{&tiny, 0};
    EXPECT_FALSE(FreeImage_ValidateFromHandle(tl::freeimage_raw_format(), &io, &t));

    // The 16-byte signature followed by 40 zero bytes is enough to be recognised, though there is
    // no picture behind it. Validation does not promise that the load will succeed.
    QByteArray fuji = QByteArray("FUJIFILMCCD-RAW ") + QByteArray(40, '\0');
    QByteArrayIOHandle fh{&fuji, 0};
    EXPECT_TRUE(FreeImage_ValidateFromHandle(tl::freeimage_raw_format(), &io, &fh));
}

TEST(raw_decoder, broken_file_fails_with_a_message)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("broken.nef");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(500, 'z'));
    // f stays in scope during the loads, so it has to be closed here for its bytes to be on disk.
    f.close();
    testing::internal::CaptureStderr();
    EXPECT_EQ(load_raw(path, 0x100), nullptr);
    // Ends the capture before the second load, so the message searched for can only come from
    // load_raw.
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("LibRaw : failed to open input stream (unknown format)"), std::string::npos) << err;
    tl::freeimage_loaded loaded = tl::freeimage_load_file(path, {});
    EXPECT_EQ(loaded.load_error, 2);
}

// A 16 x 8 baseline JPEG whose EXIF says Orientation 6 (turn 90 degrees
// clockwise to view).
std::vector<uint8_t> preview_jpeg_orientation_6()
{
    QImage img(16, 8, QImage::Format_RGB32);
    img.fill(Qt::darkGreen);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "JPEG", 90);
    const uint8_t tiff[] = {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0};
    // The segment length counts its own 2 bytes, the 6 of the Exif header and the 26 of the array,
    // but not the marker: 34, which fits the low byte and leaves the high byte 0.
    std::vector<uint8_t> app1 = {0xFF, 0xE1, 0, uint8_t(2 + 6 + sizeof(tiff)), 'E', 'x', 'i', 'f', 0, 0};
    app1.insert(app1.end(), tiff, tiff + sizeof(tiff));
    // The first two bytes are the JPEG's start marker; the EXIF segment goes straight after it and
    // the rest of the file follows unchanged.
    std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
    out.insert(out.end(), app1.begin(), app1.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

TEST(raw_decoder, embedded_preview_and_its_exif)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("with_preview.dng");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(test_dng::make(64, 48, preview_jpeg_orientation_6()));
    f.close();

    FIBITMAP* preview = load_raw(path, 0x1);
    ASSERT_NE(preview, nullptr);
    // The stored preview is 16 x 8, so 8 x 16 proves that the quarter turn was applied to the
    // pixels.
    EXPECT_EQ(FreeImage_GetWidth(preview), 8u) << "turned by its EXIF orientation";
    EXPECT_EQ(FreeImage_GetHeight(preview), 16u);
    tl::freeimage_unload(preview);

    FIBITMAP* full = load_raw(path, 0x100);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(FreeImage_GetImageType(full), FIT_RGB16);
    EXPECT_EQ(FreeImage_GetWidth(full), 64u);
    EXPECT_GT(FreeImage_GetMetadataCount(FIMD_EXIF_MAIN, full), 0u) << "the preview's EXIF";
    tl::freeimage_unload(full);
}

// A preview whose JPEG the decoder cannot lay out (5 components: it wrote
// past FreeImage's rows) is not decoded; the raw picture comes instead.
TEST(raw_decoder, preview_the_jpeg_check_refuses_gives_the_raw_picture)
{
    QFile hostile(QStringLiteral(VIREO_TEST_DIR "/data/hostile/freeimage-jpeg-five-components-140-bytes.jpg"));
    ASSERT_TRUE(hostile.open(QIODevice::ReadOnly));
    const QByteArray jpeg = hostile.readAll();
    QTemporaryDir dir;
    const QString path = dir.filePath("hostile_preview.dng");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(test_dng::make(64, 48, std::vector<uint8_t>(jpeg.begin(), jpeg.end())));
    f.close();

    FIBITMAP* preview = load_raw(path, 0x1);
    ASSERT_NE(preview, nullptr);
    // 64 x 48 is the size of the sensor picture that make was given, which shows where these
    // pixels came from.
    EXPECT_EQ(FreeImage_GetWidth(preview), 64u);
    EXPECT_EQ(FreeImage_GetHeight(preview), 48u);
    tl::freeimage_unload(preview);
}

} // namespace raw_decoder_test
