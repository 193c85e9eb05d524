#pragma once

#include "tl/image/image_unified.h"
#include "image_bytes.h"

#include <QBuffer>
#include <QImage>

#include <functional>

namespace vireo_test {

using fi_image = tl::image_unified<tl::image_freeimage>;

// A 32-bit image whose pixel (x, y) is colour(x, y) as B, G, R, A.
inline fi_image make_image(int w, int h, std::function<std::array<std::uint8_t, 4>(int, int)> colour)
{
    fi_image img(w, h, false);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* p = img.data_row(y);
        for (int x = 0; x < w; ++x, p += 4) {
            auto const c = colour(x, y);
            std::copy(c.begin(), c.end(), p);
        }
    }
    return img;
}

inline fi_image solid(int w, int h, std::uint8_t b, std::uint8_t g, std::uint8_t r, std::uint8_t a = 255)
{
    return make_image(w, h, [=](int, int) { return std::array<std::uint8_t, 4>{b, g, r, a}; });
}

// Top half red, bottom half blue: tells a flipped decode at once.
inline QImage red_over_blue(int w, int h, QImage::Format format = QImage::Format_RGB32)
{
    QImage img(w, h, format);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, y < h / 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    return img;
}

inline QByteArray file_bytes(QImage const& img, char const* format)
{
    return vireo_test::image_bytes(img, format, 95);
}

// B, G, R, A of pixel (x, y).
inline std::array<int, 4> pixel_at(fi_image const& img, int x, int y)
{
    std::uint8_t const* p = img.data_row(y) + 4 * x;
    return {p[0], p[1], p[2], p[3]};
}

} // namespace vireo_test
