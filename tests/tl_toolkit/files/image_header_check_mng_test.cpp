// MNG and JNG: FreeImage's reader walks the chunks up to the first picture;
// at the end of the data it takes the last chunk again, for good. A stream
// that does not reach its picture whole is refused before the reader sees it.
#include "image_header_check_test_util.h"
#include "tl/decoder/decoded_bitmap.h"

#include "tl/files/freeimage_codec.h"
#include "tl/files/image_header_check.h"

#include <FreeImage.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include <zlib.h>

namespace image_header_check_mng_test {

using image_header_check_test::big_endian;

QByteArray chunk(QByteArray const& type, QByteArray const& data)
{
    const QByteArray body = type + data;
    const uLong crc = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()));
    return big_endian(quint32(data.size()), 4) + body + big_endian(quint32(crc), 4);
}

// The chunks after the signature, as type and data.
std::vector<std::pair<QByteArray, QByteArray>> chunks_of(QByteArray const& stream)
{
    std::vector<std::pair<QByteArray, QByteArray>> chunks;
    for (int at = 8; at + 12 <= stream.size();) {
        const int length = int(quint8(stream[at])) << 24 | quint8(stream[at + 1]) << 16 |
                           quint8(stream[at + 2]) << 8 | quint8(stream[at + 3]);
        chunks.emplace_back(stream.mid(at + 4, 4), stream.mid(at + 8, length));
        at += 12 + length;
    }
    return chunks;
}

QByteArray read(QString const& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each load returns: from memory, from a file, and the header read that
// tells a refused file's size.
void expect_loads_return(QTemporaryDir const& dir, QByteArray const& bytes, const char* suffix)
{
    if (FIBITMAP* dib = tl::freeimage_decode_memory(bytes))
        tl::freeimage_unload(dib);
    const QString path = dir.filePath(QStringLiteral("cut.") + suffix);
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(bytes);
    out.close();
    int error = 0;
    if (FIBITMAP* dib = tl::freeimage_decode_file(path, false, error))
        tl::freeimage_unload(dib);
    EXPECT_EQ(tl::image_declared_size_over_bound(path), std::nullopt);
}

// Every prefix of ImageMagick's files: cut before the first picture's end,
// it is refused; from there on it passes. Every load of each returns.
TEST(ImageHeaderCheck, MngAndJngCutShortAreRefused)
{
    QTemporaryDir dir;
    const struct
    {
        const char* name;
        FREE_IMAGE_FORMAT fif;
        const char* suffix;
    } files[] = {
        {"rgb8-jpeg.jng", FIF_JNG, "jng"},
        {"rgba8-jpeg.jng", FIF_JNG, "jng"},
        {"rgb8-png.mng", FIF_MNG, "mng"},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        const QByteArray whole = read(QStringLiteral(VIREO_TEST_DIR "/data/pictures/formats/") + file.name);
        ASSERT_GT(whole.size(), 100);
        // The first picture ends with its IEND chunk's type and checksum.
        const int end = whole.indexOf("IEND") + 8;
        ASSERT_GT(end, 8);
        for (int size = 0; size <= whole.size(); ++size) {
            SCOPED_TRACE(size);
            const QByteArray prefix = whole.left(size);
            EXPECT_EQ(tl::image_header_fits(file.fif, prefix), size >= end);
            expect_loads_return(dir, prefix, file.suffix);
        }
    }
}

// Streams the reader would walk past their end or through bytes it never
// set, or stop in without a picture.
TEST(ImageHeaderCheck, MngAndJngTheReaderCannotWalkAreRefused)
{
    QTemporaryDir dir;
    const QByteArray jng = read(QStringLiteral(VIREO_TEST_DIR "/data/pictures/formats/rgb8-jpeg.jng"));
    const QByteArray signature = jng.left(8);
    QByteArray header, jpeg, rest;
    for (const auto& [type, data] : chunks_of(jng)) {
        if (type == "JHDR")
            header = chunk(type, data);
        else if (type == "JDAT")
            jpeg += chunk(type, data);
        else if (type != "IEND")
            rest += chunk(type, data);
    }
    ASSERT_FALSE(header.isEmpty());
    ASSERT_FALSE(jpeg.isEmpty());
    const QByteArray end = chunk("IEND", {});
    QByteArray past_end = signature + header + jpeg + end;
    past_end[8 + header.size() + 2] = 0x7f; // the first JDAT's length
    QByteArray short_header = header;
    short_header[3] = 15;
    const QByteArray mng_signature("\x8aMNG\r\n\x1a\n", 8);
    const QByteArray mng_header = chunk("MHDR", big_endian(4, 4) + big_endian(4, 4) + QByteArray(20, '\0'));
    // A 4 x 4 picture of palette indices; the palette given before it, for
    // the whole stream, and left out of the picture or given empty there.
    const QByteArray indices = QByteArray("\0\0\1\2\0", 5).repeated(4);
    QByteArray deflated(int(compressBound(uLong(indices.size()))), '\0');
    uLongf deflated_size = uLongf(deflated.size());
    ASSERT_EQ(compress(reinterpret_cast<Bytef*>(deflated.data()), &deflated_size,
                       reinterpret_cast<const Bytef*>(indices.constData()), uLong(indices.size())),
              Z_OK);
    deflated.truncate(int(deflated_size));
    const QByteArray palette = chunk("PLTE", QByteArray("\xff\0\0\0\xff\0\0\0\xff", 9));
    const QByteArray picture_header =
        chunk("IHDR", big_endian(4, 4) + big_endian(4, 4) + QByteArray("\x08\x03\0\0\0", 5));
    const QByteArray picture_end = chunk("IDAT", deflated) + end + chunk("MEND", {});
    const QByteArray global_palette = mng_signature + mng_header + palette + picture_header + picture_end;
    const struct
    {
        const char* name;
        QByteArray bytes;
        FREE_IMAGE_FORMAT fif;
        bool fits;
    } cases[] = {
        {"whole", signature + header + rest + jpeg + end, FIF_JNG, true},
        {"signature alone", signature, FIF_JNG, false},
        {"no JHDR", signature + rest + jpeg + end, FIF_JNG, false},
        {"no JDAT", signature + header + rest + end, FIF_JNG, false},
        {"JHDR of 15 bytes", signature + short_header + rest + jpeg + end, FIF_JNG, false},
        {"a chunk's length past the end", past_end, FIF_JNG, false},
        {"an empty chunk last", signature + header + chunk("tIME", {}), FIF_JNG, false},
        {"MNG of its header alone", mng_signature + mng_header, FIF_MNG, false},
        {"MNG ended without a picture", mng_signature + mng_header + chunk("MEND", {}), FIF_MNG, false},
        {"MNG with a global palette", global_palette, FIF_MNG, true},
        {"MNG with a global palette and the picture's own",
         mng_signature + mng_header + palette + picture_header + chunk("PLTE", {}) + picture_end, FIF_MNG, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tl::image_header_fits(c.fif, c.bytes), c.fits);
        expect_loads_return(dir, c.bytes, c.fif == FIF_JNG ? "jng" : "mng");
    }
    image_header_check_test::expect_decodes(global_palette, 4);
}

} // namespace image_header_check_mng_test
