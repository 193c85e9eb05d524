/*
 * Checks when a picture decoded from served bytes may stand in for a fresh load of the file those
 * bytes were written to. Small helpers splice PNG chunks and JPEG segments into encoded pictures,
 * and the first test runs the scan of such bytes on its own. The other tests go through
 * write_and_take, which writes, tags, renames and decodes, and whose optional result tells whether
 * the decode was accepted. Accepted decodes are then compared with a load from disk, while the
 * last test holds inputs that must be refused.
 */
#include "result_as_loaded.h"
#include "request_image_preparation.h"

#include "base_service.h"
#include "api_proxy/image_helpers.h"

#include "tl/files/exiftool.h"

#include <QColorSpace>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

namespace result_as_loaded_test {

// The length goes first, big-endian, and counts the data alone, not the type or the CRC: 6 bytes
// of data give 00 00 00 06 and a chunk of 18 bytes in all.
QByteArray png_chunk(QByteArray const& type, QByteArray const& data)
{
    QByteArray out;
    quint32 const n = quint32(data.size());
    out += char(n >> 24);
    out += char(n >> 16);
    out += char(n >> 8);
    out += char(n);
    return out + type + data + QByteArray(4, '\0'); // the CRC is not read here
}

// The two length bytes count themselves, hence the + 2: 14 bytes of data are announced as 16,
// stored as 00 10. Only 16 bits are written, so data must not exceed 65533 bytes.
QByteArray jpeg_segment(unsigned char marker, QByteArray const& data)
{
    int const n = data.size() + 2;
    return QByteArray(1, char(0xff)) + char(marker) + char(n >> 8) + char(n & 0xff) + data;
}

// After the signature (PNG) or the start marker (JPEG).
QByteArray with_block(QByteArray bytes, QByteArray const& block, int at)
{
    // The bytes come in by value, so the caller's picture stays as it was and can serve for the
    // next row.
    return bytes.insert(at, block);
}

TEST(ResultAsLoaded, what_served_bytes_carry_is_found_in_png_chunks_and_jpeg_segments)
{
    QByteArray const png = vireo_test::file_bytes(vireo_test::red_over_blue(9, 7), "PNG");
    QByteArray const jpeg = vireo_test::file_bytes(vireo_test::red_over_blue(9, 7), "JPEG");
    // The explicit length keeps the two zero bytes after "Exif", where a plain C string would end.
    QByteArray const exif = QByteArray("Exif\0\0", 6) + "II*\0";
    QImage deep(5, 3, QImage::Format_RGBA64);
    deep.fill(Qt::red);
    struct row
    {
        char const* what;
        QByteArray bytes;
        // The last flag tells whether the bytes were taken for a PNG or JPEG at all. A picture can
        // be recognised and carry none of the other three.
        bool exif, icc, deep_or_keyed, recognised;
    };
    // Blocks spliced in at 8 land ahead of the PNG's own first chunk, so the scan cannot count on
    // IHDR coming first. The oversized chunk announces 0x7f000000 bytes, far more than follow, and
    // must end as a recognised picture without traits. The last row starts like an Exif block but
    // has no image signature, so its exif flag stays false.
    std::vector<row> const table{
        {"plain png", png, false, false, false, true},
        {"png eXIf", with_block(png, png_chunk("eXIf", "II*\0"), 8), true, false, false, true},
        {"png raw profile text", with_block(png, png_chunk("zTXt", QByteArray("Raw profile type exif\0\0", 23)), 8),
         true, false, false, true},
        {"png other text", with_block(png, png_chunk("tEXt", QByteArray("Software\0Vireo", 14)), 8), false, false,
         false, true},
        {"png iCCP", with_block(png, png_chunk("iCCP", QByteArray("p\0\0x", 4)), 8), false, true, false, true},
        {"png tRNS", with_block(png, png_chunk("tRNS", QByteArray(6, '\0')), 8), false, false, true, true},
        {"png 16-bit", vireo_test::file_bytes(deep, "PNG"), false, false, true, true},
        {"png chunk longer than the bytes", with_block(png, QByteArray("\x7f\0\0\0tEXt", 8), 8), false, false, false,
         true},
        {"plain jpeg", jpeg, false, false, false, true},
        {"jpeg APP1 Exif", with_block(jpeg, jpeg_segment(0xe1, exif), 2), true, false, false, true},
        {"jpeg APP1 XMP", with_block(jpeg, jpeg_segment(0xe1, "http://ns.adobe.com/xap/1.0/"), 2), false, false,
         false, true},
        {"jpeg APP2 ICC", with_block(jpeg, jpeg_segment(0xe2, QByteArray("ICC_PROFILE\0\1\1", 14)), 2), false,
         true, false, true},
        {"cut jpeg", jpeg.left(3), false, false, false, false},
        {"not an image", QByteArray("Exif\0\0", 6), false, false, false, false},
    };
    for (row const& r : table) {
        vireo::served_image_traits const t = vireo::image_bytes_traits(r.bytes);
        EXPECT_EQ(t.exif, r.exif) << r.what;
        EXPECT_EQ(t.icc, r.icc) << r.what;
        EXPECT_EQ(t.deep_or_keyed, r.deep_or_keyed) << r.what;
        EXPECT_EQ(t.recognised, r.recognised) << r.what;
    }
}

// The decode has to be given a handle, but no one waits for this one: it reports no receiver and
// swallows the finished notification.
struct null_handle : tl::api_proxy::base_handle
{
    using base_handle::base_handle;
    void emit_finished() override {}
    bool has_receiver() const override { return false; }
};

// Writes bytes as the result step does (tagged by ExifTool and read back
// before the rename) and gives the proxy's decode made into the file's load,
// or nothing where it refuses.
struct written_result
{
    QString path;
    std::optional<vireo::result_image> as_loaded;
};

// The tags are read while the file still has its temporary name, so tags_as_renamed has to fit
// them to the final path before they are compared or kept. The checks in here are EXPECTs, which
// record a failure without leaving the function, so a result is returned either way.
written_result write_and_take(QTemporaryDir const& dir, QString const& name, QByteArray const& bytes,
                              tl::exif_tag_map const& tags)
{
    tl::api_proxy::base_service service;
    null_handle handle(&service);
    written_result r;
    r.path = dir.filePath(name);
    QString const temp = r.path + ".part";
    QFile file(temp);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    // Closing flushes the buffered bytes, which must be on disk before ExifTool opens the file by
    // its path.
    file.close();
    EXPECT_TRUE(tl::exiftool::write_tags(temp, tags)) << name.toStdString();
    tl::exif_tag_map const read = tl::exiftool::read_tags(temp, true, false);
    EXPECT_TRUE(QFile::rename(temp, r.path));
    auto decoded = service.decode_image_binary(&handle, bytes, "Output Image");
    EXPECT_TRUE(decoded) << name.toStdString();
    // The decode is made from the served bytes, not from the tagged file, so the tags have to be
    // handed in. It is moved into the result only once accepted; a refusal leaves as_loaded empty.
    if (decoded && vireo::make_result_as_loaded(*decoded, bytes, r.path, vireo::tags_as_renamed(read, r.path)))
        r.as_loaded = std::move(*decoded);
    return r;
}

// The load takes the proxy's decode only where it gives what decoding the
// file gives: pixels after the load's fix-up, profile, flags and tags.
TEST(ResultAsLoaded, the_taken_decode_is_what_the_files_load_gives)
{
    QTemporaryDir dir;
    QImage alpha(37, 5, QImage::Format_ARGB32);
    // Alpha cycles through 0, 255 and 90 by column, so clear, solid and half-clear pixels all
    // occur. The clear ones still have colour: x = 3, y = 1 holds (21, 50, 200) at alpha 0, which
    // shows any difference in how hidden colour is treated.
    for (int y = 0; y < alpha.height(); ++y)
        for (int x = 0; x < alpha.width(); ++x)
            alpha.setPixel(x, y, qRgba(x * 7, y * 50, 200, x % 3 == 0 ? 0 : x % 3 == 1 ? 255 : 90));
    QImage grey(13, 11, QImage::Format_Grayscale8);
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x)
            grey.setPixel(x, y, qRgb(x * 19, x * 19, x * 19));
    QImage noise(61, 23, QImage::Format_RGB32);
    // The product wraps in 32 bits, which scatters the colours but repeats them on each run; the
    // OR then forces full alpha. Pixel (1, 0) becomes 0xff3779b1.
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, (std::uint32_t(y * 61 + x) * 2654435761u) | 0xff000000u);
    tl::exif_tag_map const description{{"XMP-dc:Description", R"({"prompt":"a red fox"})"}};
    struct row
    {
        char const* name;
        QImage image;
        char const* format;
    };
    std::vector<row> const table{{"noise.png", noise, "PNG"},
                                 {"alpha.png", alpha, "PNG"},
                                 {"grey.png", grey, "PNG"},
                                 {"noise.jpg", noise, "JPEG"},
                                 {"grey.jpeg", grey, "JPEG"}};
    for (row const& r : table) {
        written_result const w = write_and_take(dir, r.name, vireo_test::file_bytes(r.image, r.format), description);
        ASSERT_TRUE(w.as_loaded) << r.name;
        vireo::result_image from_file(w.path, tl::image_load_options::upright());
        ASSERT_TRUE(from_file) << r.name;
        vireo::result_image taken = *w.as_loaded;
        EXPECT_EQ(taken.is_jpeg, from_file.is_jpeg) << r.name;
        // As read later from the file: only the times of the rename and this read differ.
        tl::exif_tag_map later = from_file.tags;
        // insert replaces the value already there, so these two times agree by construction and
        // the comparison below still covers the other tags.
        for (char const* time : {"System:FileInodeChangeDate", "System:FileAccessDate"})
            later.insert(QLatin1String(time), taken.tags.value(QLatin1String(time)));
        EXPECT_EQ(taken.tags, later) << r.name;
        EXPECT_EQ(taken.icc_profile_data(), from_file.icc_profile_data()) << r.name;
        // The transforms belong to two separate pictures, so only their presence can be compared,
        // not the pointers.
        EXPECT_EQ(taken.get_icc_profile_transform() != nullptr, from_file.get_icc_profile_transform() != nullptr);
        // Both pictures go through the same conversion and fix-up, so the rows compared below are
        // four bytes per pixel on either side.
        for (vireo::result_image* img : {&taken, &from_file}) {
            img->convert_to_32_bits();
            vireo::fixup_image(*img);
        }
        ASSERT_EQ(taken.width(), from_file.width());
        ASSERT_EQ(taken.height(), from_file.height());
        // Comparing row by row over width * 4 bytes leaves out whatever padding may follow a row.
        for (int y = 0; y < from_file.height(); ++y)
            ASSERT_EQ(std::memcmp(taken.data_row(y), from_file.data_row(y), std::size_t(from_file.width()) * 4), 0)
                << r.name << " row " << y;
    }
}

TEST(ResultAsLoaded, bytes_or_tags_the_load_reads_differently_are_left_to_it)
{
    QTemporaryDir dir;
    QImage wide = vireo_test::red_over_blue(10, 8);
    // This labels the picture with a colour space without changing its pixels, and the encoders
    // then embed it as a profile.
    wide.setColorSpace(QColorSpace::AdobeRgb);
    QImage deep(6, 4, QImage::Format_RGBA64);
    // 40000 / 257 is about 155.6, between two 8-bit levels, so eight bits per channel could not
    // hold this red.
    deep.fill(QColor::fromRgba64(40000, 1000, 65535, 30000));
    QByteArray const jpeg = vireo_test::file_bytes(vireo_test::red_over_blue(9, 7), "JPEG");
    QByteArray const png = vireo_test::file_bytes(vireo_test::red_over_blue(9, 7), "PNG");
    tl::exif_tag_map const plain{{"XMP-dc:Description", "x"}};
    struct row
    {
        char const* name;
        QByteArray bytes;
        tl::exif_tag_map tags;
    };
    // The first four rows are refused for what their bytes carry, under a harmless tag. The last
    // two have plain bytes, so there the tags alone must cause the refusal.
    std::vector<row> const table{
        {"wide.png", vireo_test::file_bytes(wide, "PNG"), plain},
        {"wide.jpg", vireo_test::file_bytes(wide, "JPEG"), plain},
        {"deep.png", vireo_test::file_bytes(deep, "PNG"), plain},
        {"exif.jpg", with_block(jpeg, jpeg_segment(0xe1, QByteArray("Exif\0\0", 6) + "II*\0\x08\0\0\0\0\0"), 2),
         plain},
        {"turned.jpg", jpeg, {{"XMP-tiff:Orientation", "Rotate 90 CW"}}},
        {"adobe.png", png, {{"XMP-exif:ColorSpace", "Uncalibrated"}}},
    };
    for (row const& r : table)
        EXPECT_FALSE(write_and_take(dir, r.name, r.bytes, r.tags).as_loaded) << r.name;

    // Only PNG and JPEG files open the way the proxy decodes.
    vireo::result_image decoded(4, 4, true);
    // The bytes are a good PNG, so only the .gif name can cause this refusal. The tags passed in
    // are not empty, so the next line shows that a refused picture is left without them.
    EXPECT_FALSE(vireo::make_result_as_loaded(decoded, png, dir.filePath("served.gif"), plain));
    EXPECT_TRUE(decoded.tags.isEmpty());
}

} // namespace result_as_loaded_test
