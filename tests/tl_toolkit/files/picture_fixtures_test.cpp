// Pictures as other programs write them (tests/data/pictures, made by
// ImageMagick and libtiff's tools) open in the window's loader, from a file
// and from memory, at their size and with the producer's pixels.
#include "tl/image/image_unified.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>

namespace picture_fixtures_test {

const QString fixtures = QStringLiteral(VIREO_TEST_DIR "/data/pictures/");

// The picture a fixture was made from, as its producer decodes it: for a
// lossy coding or fewer colours, the producer's decode beside it.
QImage reference(const QString& name)
{
    const QFileInfo file(name);
    QString source = file.path() + '/' + file.completeBaseName() + QStringLiteral("-decoded.png");
    if (!QFileInfo::exists(fixtures + source)) {
        source = QStringLiteral("source-rgb.png");
        if (name.contains(QLatin1String("grey")))
            source = QStringLiteral("source-grey.png");
        else if (name.contains(QLatin1String("rgba")))
            source = QStringLiteral("source-rgba.png");
    }
    return QImage(fixtures + source).convertToFormat(QImage::Format_ARGB32);
}

// The largest difference of a channel between the two pictures.
int largest_difference(const QImage& a, const QImage& b)
{
    int most = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            for (int shift : {0, 8, 16, 24})
                most = std::max(most, std::abs(int((p >> shift) & 0xff) - int((q >> shift) & 0xff)));
        }
    return most;
}

void expect_picture(const tl::image_unified<tl::image_freeimage>& loaded, const QImage& expected)
{
    ASSERT_TRUE(bool(loaded));
    ASSERT_EQ(loaded.width(), expected.width());
    ASSERT_EQ(loaded.height(), expected.height());
    const QImage pixels = loaded.to_crossbreed().convertToFormat(QImage::Format_ARGB32);
    EXPECT_LE(largest_difference(pixels, expected), 1);
}

QStringList fixture_files()
{
    QStringList names;
    for (const char* folder : {"tiff", "other", "formats"})
        for (const QString& name : QDir(fixtures + folder).entryList(QDir::Files, QDir::Name))
            if (!name.endsWith(QLatin1String("-decoded.png")))
                names << QString::fromLatin1(folder) + '/' + name;
    return names;
}

// Byte orders, sample kinds, compressions and layouts of TIFF, one file of
// each other format people keep pictures in, and of the older formats.
TEST(PictureFixtures, EveryFileOpensWithItsPixels)
{
    const QStringList names = fixture_files();
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QImage expected = reference(name);
        ASSERT_FALSE(expected.isNull());
        tl::image_unified<tl::image_freeimage> from_file;
        from_file.load(fixtures + name, tl::image_load_options::upright());
        expect_picture(from_file, expected);

        // Dr. Halo and WBMP have no signature to tell them by in memory.
        if (name.endsWith(QLatin1String(".cut")) || name.endsWith(QLatin1String(".wbmp")))
            continue;
        QFile file(fixtures + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        tl::image_unified<tl::image_freeimage> from_memory;
        from_memory.loadFromData(file.readAll(), tl::exif_tag_map());
        expect_picture(from_memory, expected);
    }
}

} // namespace picture_fixtures_test
