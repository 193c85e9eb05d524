// Region copy of the plain stores: rows as blocks when the region lies
// inside the source, else pixel by pixel with the fill outside it.

#include "tl/image/image_unified.h"
#include "tl/core/threaded_process.h"

#include <cstring>

namespace tl {

// Makes a w x h image whose pixel (i, j) is the source pixel (x + i, y + j), or fill where the
// source has none.
template <typename Impl>
template <typename Result, typename Policy, typename P, typename>
Result image_unified<Impl>::copy(int x, int y, int w, int h, P fill) const
{
    constexpr int N = Impl::bytes_per_pixel();
    int const sw = this->width(), sh = this->height();
    // A size below 1 means the full source side, not the rest from x. With a source 100 wide, x =
    // 10 and w = 0 give 100 columns, the last 10 of them fill.
    if (w < 1)
        w = sw;
    if (h < 1)
        h = sh;
    Result result(w, h, false);
    result.copy_flags_and_tags_from(*this);
    if (result.width() <= 0 || result.height() <= 0)
        return result;
    image_unified const& src = *this;
    if (x >= 0 && y >= 0 && x + w < sw && y + h < sh) {
        // Each band writes only its own result rows, so the workers share result without a lock.
        image_threaded_process<0>(QRect(0, 0, w, h), [&src, &result, x, y, w](QRect band) {
            for (int j = band.top(); j <= band.bottom(); ++j)
                std::memcpy(result.data_row(j), src.data_row(y + j) + std::size_t(x) * N, std::size_t(w) * N);
        }, false);
    } else {
        image_threaded_process<0>(QRect(0, 0, w, h), [&src, &result, x, y, w, sw, sh, fill](QRect band) {
            for (int j = band.top(); j <= band.bottom(); ++j) {
                std::uint8_t* out = result.data_row(j);
                int const sy = y + j;
                for (int i = 0; i < w; ++i, out += N) {
                    int const sx = x + i;
                    // Tested before data_row is called, so no address outside the source is
                    // formed. With x = -2 the first two columns are fill and the third reads
                    // source column 0.
                    bool const inside = sx >= 0 && sy >= 0 && sx < sw && sy < sh;
                    std::memcpy(out, inside ? src.data_row(sy) + std::size_t(sx) * N : fill.v, N);
                }
            }
        }, false);
    }
    return result;
}

// The template body is in this source file, so other files can link only against the kinds
// instantiated here.
template image_simple_1 image_simple_1::copy<image_simple_1, policy_get_safe>(int, int, int, int,
                                                                              pixel<1, unsigned char>) const;
template image_simple_3 image_simple_3::copy<image_simple_3, policy_get_safe>(int, int, int, int,
                                                                              pixel<3, unsigned char>) const;
template image_simple_4 image_simple_4::copy<image_simple_4, policy_get_safe>(int, int, int, int,
                                                                              pixel<4, unsigned char>) const;

} // namespace tl
