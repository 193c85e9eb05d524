/*
 * Fills plain pixel buffers from Qt images and turns them back into display images. Both
 * directions go through 32-bit pixels stored as blue, green, red, alpha, so each loop only maps
 * those four bytes to or from N channels.
 */
#include "tl/image/image_simple.h"

#include "tl/image/image_unified.h"
#include "tl/image/shared_qimage.h"

namespace tl {

template <int N, typename T>
image_simple<N, T>::image_simple(QString const& path) : image_simple(QImage(path.trimmed()))
{
}

template <int N, typename T>
image_simple<N, T>::image_simple(QImage const& picture)
{
    // A null picture, such as an unreadable file gives, has size 0 x 0: allocate reserves nothing
    // and the loop does not run.
    QImage const img = picture.convertToFormat(QImage::Format_ARGB32);
    allocate(img.width(), img.height());
    for (int y = 0; y < height_; ++y) {
        auto const* in = img.constScanLine(y);
        T* out = data_row(y);
        for (int x = 0; x < width_; ++x, in += 4, out += N) {
            if constexpr (N == 1) {
                // A plain average, rounded down: 10, 20 and 40 give 70 / 3 = 23.
                out[0] = T((in[0] + in[1] + in[2]) / 3);
            } else if constexpr (N == 3) {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
            } else {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
                out[3] = in[3];
            }
        }
    }
}

template <int N, typename T>
image_unified<image_crossbreed> image_simple<N, T>::to_crossbreed() const
{
    // This fill supplies the alpha of 255, which the one- and three-channel cases below do not
    // write.
    image_unified<image_crossbreed> result(width_, height_, pixel_argb(0xffffffff));
    if (width_ <= 0 || height_ <= 0 || result.isNull())
        return result;
    for (int y = 0; y < height_; ++y) {
        T const* in = data_row(y);
        auto* out = reinterpret_cast<std::uint8_t*>(result.scanLine(y));
        for (int x = 0; x < width_; ++x, in += N, out += 4) {
            if constexpr (N == 4) {
                std::memcpy(out, in, 4);
            } else if constexpr (N == 3) {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
            } else {
                out[0] = out[1] = out[2] = in[0];
            }
        }
    }
    return result;
}

template class image_simple<1, unsigned char>;
template class image_simple<3, unsigned char>;
template class image_simple<4, unsigned char>;

} // namespace tl
