/*
 * Checks two colour operations with small images and exact results: multiplying a QImage by a
 * colour or by float factors, and averaging a display image into one opaque colour. Both round
 * halves up, which the tables pin down with values that land on .5.
 */
#include "tl/image/image_tint.h"
#include "tl/image/image_unified.h"

#include <gtest/gtest.h>

TEST(image_tint, factor_table)
{
    struct
    {
        int byte;
        float factor;
        int expected;
    } const cases[] = {
        {200, 1.601f, 255}, {200, 0.47f, 94}, {1, 0.5f, 1}, {3, 0.5f, 2}, {100, 1.f, 100},
        {100, -0.5f, 0}, {100, 1e30f, 255}, {100, 0.f, 0},
    };
    // The product is rounded, then held to 0..255: 1 * 0.5 gives 1, 3 * 0.5 = 1.5 gives 2, and 200
    // * 1.601 = 320.2 gives 255. The 1e30 factor makes a product no int can hold, so the limit
    // must apply before the conversion to an integer.
    for (auto const& c : cases) {
        QImage image(1, 1, QImage::Format_ARGB32);
        image.setPixel(0, 0, qRgba(c.byte, c.byte, c.byte, c.byte));
        QImage out = image * tl::pixel_argb_float{c.factor, c.factor, c.factor, c.factor};
        EXPECT_EQ(out.pixel(0, 0), qRgba(c.expected, c.expected, c.expected, c.expected)) << c.byte << " x " << c.factor;
    }
}

TEST(image_tint, colour_factors_formats_and_copies)
{
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(10, 120, 250, 200));
    image.setPixel(1, 0, qRgba(0, 255, 1, 255));
    EXPECT_EQ(image * QColor(255, 255, 255, 255), image);
    QImage black = image * QColor(0, 0, 0, 255);
    EXPECT_EQ(black.pixel(0, 0), qRgba(0, 0, 0, 200));
    EXPECT_EQ(image.pixel(0, 0), qRgba(10, 120, 250, 200)) << "the caller's image is unchanged";

    QImage rgb(1, 1, QImage::Format_RGB888);
    rgb.setPixel(0, 0, qRgb(200, 100, 50));
    QImage warm = rgb * tl::pixel_argb_float{1.601f, 0.943f, 0.285f, 1.f};
    // The RGB888 source has no alpha, so the result changes format and starts from alpha 255.
    // Green is 100 * 0.943 = 94.3, giving 94, and blue is 50 * 0.285 = 14.25, giving 14.
    EXPECT_EQ(warm.format(), QImage::Format_ARGB32);
    EXPECT_EQ(warm.pixel(0, 0), qRgba(255, 94, 14, 255));

    EXPECT_TRUE((QImage() * QColor(1, 2, 3)).isNull());
}

TEST(image_average_color, cases)
{
    using display = tl::image_unified<tl::image_crossbreed>;
    // Takes the pixels row by row; the list must hold at least w * h of them, as the iterator is
    // not checked against its end.
    auto make = [](int w, int h, std::initializer_list<QRgb> pixels) {
        QImage q(w, h, QImage::Format_ARGB32);
        auto it = pixels.begin();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                q.setPixel(x, y, *it++);
        return display(q);
    };
    // Alpha 3 goes in and 0xFF comes out: the average takes no account of transparency, as the
    // fully transparent pixel below also shows.
    EXPECT_EQ(make(2, 2, {qRgba(9, 8, 7, 3), qRgba(9, 8, 7, 3), qRgba(9, 8, 7, 3), qRgba(9, 8, 7, 3)}).average_color().value(),
              0xFF090807u);
    EXPECT_EQ(make(2, 1, {qRgb(0, 0, 0), qRgb(1, 0, 0)}).average_color().value(), 0xFF010000u) << "0.5 rounds up";
    EXPECT_EQ(make(1, 1, {qRgba(40, 50, 60, 0)}).average_color().value(), 0xFF28323Cu);
    // Red and green are 255 / 3 = 85 (0x55), blue is (10 + 20 + 30) / 3 = 20 (0x14).
    EXPECT_EQ(make(3, 1, {qRgb(255, 0, 10), qRgb(0, 255, 20), qRgb(0, 0, 30)}).average_color().value(), 0xFF555514u);
    // An image without pixels gives opaque black instead of dividing by a count of zero.
    EXPECT_EQ(display().average_color().value(), 0xFF000000u);
}
