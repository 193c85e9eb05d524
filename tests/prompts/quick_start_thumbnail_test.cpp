/*
 * Checks that encodeDataUrl turns an image of arbitrary shape into an 800x450 picture wrapped in a
 * base64 data URL. Each successful case builds a QImage in memory, encodes it and looks at the URL
 * prefix, and most then pass the URL to decode() to inspect size and pixels. The pixel format
 * decides the prefix: formats without an alpha channel give JPEG, formats with one give PNG. Exact
 * colour checks therefore use alpha formats, while JPEG results are compared with a tolerance.
 */
#include "quick_start_thumbnail.h"

#include <gtest/gtest.h>

#include <QPainter>

using quick_start_thumbnail::encodeDataUrl;

namespace quick_start_thumbnail_test {

const QString kPng = "data:image/png;base64,";
const QString kJpeg = "data:image/jpeg;base64,";

QImage decode(const QString& url)
{
    // The payload starts after the first comma, so one helper serves both prefixes; base64 itself
    // contains no comma.
    const int comma = url.indexOf(',');
    return QImage::fromData(QByteArray::fromBase64(url.mid(comma + 1).toLatin1()));
}

// Green inside the band that must survive the crop, red outside it.
QImage banded(QSize size, QRect keep, QImage::Format format)
{
    QImage img(size, format);
    img.fill(Qt::red);
    // The painter is a temporary that ends with this statement, so it has let go of the image
    // before the image is returned.
    QPainter(&img).fillRect(keep, Qt::green);
    return img;
}

TEST(QuickStartThumbnail, OpaqueImagesBecome800x450Jpeg)
{
    // The sizes cover downscaling, an exact fit, square, portrait, one column too many, and
    // sources far smaller than the frame, which must be enlarged.
    for (const QSize size : {QSize(1920, 1080), QSize(1280, 720), QSize(800, 450), QSize(1000, 1000),
                             QSize(450, 800), QSize(801, 450), QSize(3, 2), QSize(1, 1)}) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        QImage img(size, QImage::Format_RGB32);
        img.fill(QColor(40, 90, 160));
        QString url;
        ASSERT_TRUE(encodeDataUrl(img, &url, nullptr));
        EXPECT_TRUE(url.startsWith(kJpeg));
        EXPECT_FALSE(url.contains('\n'));
        const QImage back = decode(url);
        EXPECT_EQ(back.size(), QSize(800, 450));
        // JPEG is lossy, so the blue value may drift by up to 6 from 160.
        EXPECT_NEAR(QColor(back.pixel(400, 225)).blue(), 160, 6);
    }
}

TEST(QuickStartThumbnail, ImagesWithAlphaBecome800x450Png)
{
    QImage transparent(640, 480, QImage::Format_ARGB32);
    transparent.fill(Qt::transparent);
    // Every pixel is opaque here, yet PNG is still expected: the format's alpha channel decides,
    // not the pixel values.
    QImage opaque(640, 480, QImage::Format_ARGB32);
    opaque.fill(Qt::white);
    QImage premultiplied(640, 480, QImage::Format_ARGB32_Premultiplied);
    premultiplied.fill(Qt::white);
    QImage tiny(2, 2, QImage::Format_ARGB32);
    tiny.fill(QColor(10, 20, 30, 255));

    for (const QImage& img : {transparent, opaque, premultiplied, tiny}) {
        QString url;
        ASSERT_TRUE(encodeDataUrl(img, &url, nullptr));
        EXPECT_TRUE(url.startsWith(kPng));
        EXPECT_EQ(decode(url).size(), QSize(800, 450));
    }
}

TEST(QuickStartThumbnail, OverhangIsCutEquallyOnBothSides)
{
    // Sizes with the band of the source that lands in the frame.
    const struct { QSize size; QRect keep; } cases[] = {
        {{1000, 1000}, QRect(0, 200, 1000, 600)}, // 800x800, rows 175..624 kept
        {{450, 800}, QRect(0, 260, 450, 280)},    // 800x1423, rows 486..935 kept
        {{801, 450}, QRect(0, 0, 800, 450)},      // columns 0..799 kept
        {{4000, 100}, QRect(1900, 0, 200, 100)},  // columns 1911..2088 kept
        {{100, 4000}, QRect(0, 1960, 100, 80)},   // rows 1972..2027 kept
    };
    // Each source is scaled to cover the frame and then trimmed. For 1000x1000 the factor is 0.8,
    // giving 800x800; the 350 spare rows split into 175 above and below, which is source rows
    // 218.75 to 781.25. The green band 200..799 is slightly wider, so smoothing at the edge cannot
    // mix in red.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height());
        QString url;
        ASSERT_TRUE(encodeDataUrl(banded(c.size, c.keep, QImage::Format_ARGB32), &url, nullptr));
        const QImage back = decode(url).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(back.size(), QSize(800, 450));
        // The four corners show a shifted crop first, because red lies just past the band; PNG is
        // lossless, so exact equality holds.
        for (const QPoint p : {QPoint(0, 0), QPoint(799, 0), QPoint(400, 225), QPoint(0, 449), QPoint(799, 449)})
            EXPECT_EQ(back.pixel(p), QColor(Qt::green).rgba()) << p.x() << "," << p.y();
    }
}

// Very thin or very flat images: the frame is cut from the source before it
// is scaled, so no size overflows and no huge intermediate image is needed.
TEST(QuickStartThumbnail, ExtremeShapesGiveTheCentre)
{
    // Scaling 5000000x1 to a height of 450 would need a width of 2250000000, above the 32-bit int
    // limit of 2147483647.
    for (const QSize size : {QSize(5000000, 1), QSize(1, 5000000), QSize(200000, 3), QSize(3, 200000)}) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        // The centre pixels are green, the rest red.
        const bool flat = size.width() > size.height();
        // Eight pixels cover the frame in each case. The widest need is 200000x3: the factor is
        // 150, so 800 output columns come from about 5.3 source columns.
        const QRect centre = flat ? QRect(size.width() / 2 - 4, 0, 8, size.height())
                                  : QRect(0, size.height() / 2 - 4, size.width(), 8);
        // Set directly: the painter does not reach coordinates this large.
        QImage img(size, QImage::Format_RGB32);
        img.fill(Qt::red);
        for (int y = centre.top(); y <= centre.bottom(); ++y)
            for (int x = centre.left(); x <= centre.right(); ++x)
                img.setPixel(x, y, qRgb(0, 255, 0));
        QString url;
        QString error;
        ASSERT_TRUE(encodeDataUrl(img, &url, &error))
            << error.toStdString();
        EXPECT_TRUE(url.startsWith(kJpeg));
        const QImage back = decode(url);
        ASSERT_EQ(back.size(), QSize(800, 450));
        const QColor middle = back.pixelColor(400, 225);
        EXPECT_GT(middle.green(), 200);
        EXPECT_LT(middle.red(), 60);
    }
}

TEST(QuickStartThumbnail, FailuresAndTheOutputString)
{
    QString error = "untouched";
    // Both the image and the output pointer are bad here; the message shows that the pointer is
    // checked first.
    EXPECT_FALSE(encodeDataUrl(QImage(), nullptr, &error));
    EXPECT_EQ(error, "missing output pointer");

    QString url = "previous";
    EXPECT_FALSE(encodeDataUrl(QImage(), &url, &error));
    EXPECT_EQ(error, "input image is null");
    // A failure clears the caller's string, so an old URL cannot be taken for a new result.
    EXPECT_TRUE(url.isEmpty());
    EXPECT_FALSE(encodeDataUrl(QImage(), &url, nullptr));

    url = "previous";
    // Success leaves the error string alone, so callers must go by the return value and not by the
    // error text.
    error = "untouched";
    QImage img(16, 9, QImage::Format_RGB888);
    img.fill(Qt::gray);
    ASSERT_TRUE(encodeDataUrl(img, &url, &error));
    EXPECT_TRUE(url.startsWith(kJpeg));
    EXPECT_FALSE(url.contains("previous"));
    EXPECT_EQ(error, "untouched");
}

} // namespace quick_start_thumbnail_test
