#include "tl_toolkit/exiftool_test_support.h"
#include <QTest>

#include "tl/files/exiftool.h"
#include "tl/files/exiftool_worker.h"
#include "tl/files/png_text_inflation.h"
#include "tl/image/image_unified.h"

#include <QBuffer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <zlib.h>

namespace exiftool_memory_test {

QByteArray big_endian(quint32 v)
{
    const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return QByteArray(b, 4);
}

QByteArray chunk(const QByteArray& type, const QByteArray& data)
{
    const QByteArray body = type + data;
    return big_endian(quint32(data.size())) + body
        + big_endian(quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))));
}

// A 4x3 grey PNG with the given chunks before its pixels and after its end.
QByteArray png(const QByteArray& before, const QByteArray& after = {},
    const QByteArray& signature = QByteArray("\x89PNG\r\n\x1a\n", 8))
{
    QByteArray rows(3 * 5, '\0');
    uLongf size = compressBound(uLong(rows.size()));
    QByteArray pixels(int(size), '\0');
    compress(reinterpret_cast<Bytef*>(pixels.data()), &size, reinterpret_cast<const Bytef*>(rows.constData()),
        uLong(rows.size()));
    pixels.resize(int(size));
    const QByteArray header = big_endian(4) + big_endian(3) + QByteArray("\x08\x00\x00\x00\x00", 5);
    return signature + chunk("IHDR", header) + before + chunk("IDAT", pixels) + chunk("IEND", {}) + after;
}

QByteArray zlib(const QByteArray& bytes)
{
    uLongf size = compressBound(uLong(bytes.size()));
    QByteArray out(int(size), '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.constData()),
        uLong(bytes.size()));
    out.resize(int(size));
    return out;
}

// A zlib stream of mib MiB of 'a' in about 1 KB a MiB: each MiB is coded on
// its own after a full flush, so one coded MiB repeats.
QByteArray zlib_of_mebibytes(int mib)
{
    const QByteArray block(1 << 20, 'a');
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    QByteArray coded(int(deflateBound(&z, uLong(block.size()))) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(block.constData()));
    z.avail_in = uInt(block.size());
    z.next_out = reinterpret_cast<Bytef*>(coded.data());
    z.avail_out = uInt(coded.size());
    deflate(&z, Z_FULL_FLUSH);
    coded.resize(coded.size() - int(z.avail_out));
    deflateEnd(&z);
    const uLong block_sum = adler32(1, reinterpret_cast<const Bytef*>(block.constData()), uInt(block.size()));
    uLong sum = adler32(0, nullptr, 0);
    QByteArray out("\x78\xda", 2);
    for (int i = 0; i < mib; ++i) {
        out += coded;
        sum = adler32_combine(sum, block_sum, block.size());
    }
    // The last block: fixed codes, nothing but its end.
    return out + QByteArray("\x03\x00", 2) + big_endian(quint32(sum));
}

// A PNG of about 1 MB whose comment inflates to 1 GiB.
QByteArray gigabyte_text_png()
{
    return png(chunk("zTXt", QByteArray("Comment\0\0", 9) + zlib_of_mebibytes(1024)));
}

bool within(const QByteArray& bytes, qint64 bound)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return tl::png_text_inflates_within(buffer, bound);
}

// A line of /proc/PID/FILE that starts with key, or nothing.
QString proc_line(qint64 pid, const char* file, const QString& key)
{
    QFile f(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(file)));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key.toLatin1()))
            return QString::fromLatin1(line.mid(key.size())).simplified();
    return {};
}

// The peak resident memory of a process, in bytes.
qint64 peak_resident(qint64 pid)
{
    return proc_line(pid, "status", QStringLiteral("VmHWM:")).section(QLatin1Char(' '), 0, 0).toLongLong() * 1024;
}

class ExifToolMemory : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size()) << qPrintable(path);
        return path;
    }
};

// Each kind of compressed metadata ExifTool unpacks counts, wherever it sits.
TEST(PngTextInflation, CountsEveryTextExifToolUnpacks)
{
    const QByteArray z = zlib(QByteArray(2000, 'x'));
    const QByteArray zero(1, '\0');
    const QByteArray small = QByteArray("Comment\0\0", 9) + zlib(QByteArray(600, 'x'));
    const struct
    {
        const char* name;
        QByteArray bytes;
        bool within;
    } cases[] = {
        {"no text", png({}), true},
        {"zTXt within", png(chunk("zTXt", small)), true},
        {"zTXt past", png(chunk("zTXt", QByteArray("Comment\0\0", 9) + z)), false},
        {"two zTXt past together", png(chunk("zTXt", small) + chunk("zTXt", small)), false},
        {"zTXt of an unknown method", png(chunk("zTXt", QByteArray("Comment\0\1", 9) + z)), true},
        {"iTXt compressed", png(chunk("iTXt", QByteArray("Comment\0\1\0en\0\0", 14) + z)), false},
        {"iTXt plain", png(chunk("iTXt", QByteArray("Comment\0\0\0en\0\0", 14) + QByteArray(2000, 'x'))), true},
        {"iCCP", png(chunk("iCCP", QByteArray("icc\0\0", 5) + z)), false},
        {"eXIf compressed", png(chunk("eXIf", zero + big_endian(2000) + z)), false},
        {"eXIf compressed behind Exif00", png(chunk("eXIf", QByteArray("Exif\0\0", 6) + zero + big_endian(2000) + z)),
            false},
        {"zxif in another case", png(chunk("zxif", zero + big_endian(2000) + z)), false},
        {"eXIf plain", png(chunk("eXIf", QByteArray("MM\0\x2a", 4) + z)), true},
        {"tEXt", png(chunk("tEXt", QByteArray("Comment\0", 8) + QByteArray(2000, 'x'))), true},
        {"zTXt after the end", png({}, chunk("zTXt", QByteArray("Comment\0\0", 9) + z)), false},
        {"MNG", png(chunk("zTXt", QByteArray("Comment\0\0", 9) + z), {}, QByteArray("\x8aMNG\r\n\x1a\n", 8)), false},
        {"JNG", png(chunk("zTXt", QByteArray("Comment\0\0", 9) + z), {}, QByteArray("\x8bJNG\r\n\x1a\n", 8)), false},
        // ExifTool stops at a chunk the file cannot hold, unread.
        {"zTXt cut short", png({}, chunk("zTXt", QByteArray("Comment\0\0", 9) + z)).chopped(8), true},
        {"not a PNG", QByteArray("\xff\xd8\xff\xe0", 4) + chunk("zTXt", QByteArray("Comment\0\0", 9) + z), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(within(c.bytes, 1000), c.within) << c.name;
    // A gigabyte is counted no further than the bound.
    EXPECT_FALSE(within(gigabyte_text_png(), tl::exiftool_worker::max_reply_bytes()));
}

// The 1 MB picture whose comment inflates to 1 GiB shows, its metadata comes
// back empty, and ExifTool never unpacks it: the process that served the read
// is still the same and stayed small. Texts of an everyday size still read.
TEST_F(ExifToolMemory, TextInflatingToAGigabyteNeverReachesExifTool)
{
    const QString bomb = write("bomb.png", gigabyte_text_png());
    tl::exiftool::start();
    const qint64 pid = tl::exiftool::process_id();
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(tl::exiftool::read_tags(bomb, true, false).isEmpty());
    EXPECT_TRUE(tl::exiftool::read_specific_tags(bomb, {"XMP-dc:Description"}).isEmpty());
    EXPECT_EQ(tl::exiftool::process_id(), pid);
    EXPECT_LT(peak_resident(pid), tl::exiftool_worker::memory_limit_bytes);

    const tl::image_unified<tl::image_freeimage> picture(bomb, tl::image_load_options::upright());
    ASSERT_TRUE(bool(picture));
    EXPECT_EQ(picture.width(), 4);
    EXPECT_EQ(picture.height(), 3);

    const QString text(100000, QLatin1Char('t'));
    const QString everyday =
        write("everyday.png", png(chunk("zTXt", QByteArray("Comment\0\0", 9) + zlib(text.toLatin1()))));
    exiftool_test::run({"-q", "-overwrite_original", R"(-XMP-dc:Description={"prompt":"a heron"})", everyday});
    EXPECT_EQ(tl::exiftool::read_tags(everyday, true, false).value("PNG:Comment"), text);
    EXPECT_EQ(tl::exiftool::read_specific_tags(everyday, {"XMP-dc:Description"}).value("Description"),
        R"({"prompt":"a heron"})");
    EXPECT_EQ(tl::exiftool::process_id(), pid);
}

// What slips past the measure (here a command that skips it) meets the memory
// limit of the ExifTool process: that command fails, and the next one is
// served by a fresh process.
TEST_F(ExifToolMemory, CommandPastTheMemoryLimitFailsAndTheNextIsServed)
{
    const QString bomb = write("bomb.png", gigabyte_text_png());
    const QString everyday = write("everyday.png", png(chunk("tEXt", QByteArray("Comment\0fine", 12))));
    tl::exiftool::start();
    const qint64 pid = tl::exiftool::process_id();
    ASSERT_GT(pid, 0);
    const QString limit = proc_line(pid, "limits", QStringLiteral("Max address space"));
    EXPECT_EQ(limit.section(QLatin1Char(' '), 0, 0).toLongLong(), tl::exiftool_worker::memory_limit_bytes)
        << qPrintable(limit);

    const std::unique_ptr<tl::exif_response> unpacked(
        tl::exiftool::start_task(bomb, "read", "-ec\n" + *tl::exiftool::path_line(bomb)));
    EXPECT_FALSE(unpacked->await(tl::exiftool::timeout_ms));
    EXPECT_EQ(unpacked->get_error(), tl::exif_error::aborted);

    EXPECT_EQ(tl::exiftool::read_tags(everyday, true, false).value("PNG:Comment"), "fine");
    EXPECT_GT(tl::exiftool::process_id(), 0);
    EXPECT_NE(tl::exiftool::process_id(), pid);
}

} // namespace exiftool_memory_test
