// Stack blur: a separable tent filter of half-width radius with running sums,
// so its cost does not grow with the radius. Every byte of a pixel is blurred
// alike (B, G, R, A for 4-byte pixels), rows addressed through their pitch.

#include "tl/image/image_raster.h"
#include "tl/image/image_unified.h"
#include "tl/core/exception.h"
#include "tl/core/timer.h"

#include <algorithm>
#include <vector>

namespace tl {

namespace {

// Beyond this radius the weighted sums (255 x (radius + 1)^2) would leave 32
// bits; a tent this wide is flat across any image it could meet.
constexpr int largest_radius = 2048;
// Up to this radius the division by (radius + 1)^2 is a table of 256 x
// (radius + 1)^2 entries (1 MiB at most); wider blurs divide.
constexpr int largest_table_radius = 31;

class divider
{
public:
    explicit divider(int radius) : div_((radius + 1) * (radius + 1))
    {
        if (radius <= largest_table_radius) {
            table_.resize(std::size_t(256) * std::size_t(div_));
            for (std::size_t i = 0; i < table_.size(); ++i)
                table_[i] = int(i) / div_;
        }
    }
    int operator()(int sum) const { return table_.empty() ? sum / div_ : table_[std::size_t(sum)]; }

private:
    int div_;
    std::vector<int> table_;
};

// One line of n values read through get(i), written through put(i, v), for
// each of the channels at once; stack holds (2r + 1) x channels ints.
template <int C, typename Get, typename Put>
void blur_line(int n, int r, divider const& divide, std::vector<int>& stack, Get get, Put put)
{
    int const size = 2 * r + 1;
    int sum[C] = {}, in_sum[C] = {}, out_sum[C] = {};
    for (int k = 0; k < size; ++k) {
        int const offset = k - r;
        int const src = std::clamp(offset, 0, n - 1);
        int const weight = r + 1 - std::abs(offset);
        for (int c = 0; c < C; ++c) {
            int const v = get(src, c);
            stack[std::size_t(k * C + c)] = v;
            sum[c] += v * weight;
            (offset > 0 ? in_sum[c] : out_sum[c]) += v;
        }
    }
    int sp = r;
    for (int i = 0; i < n; ++i) {
        for (int c = 0; c < C; ++c)
            put(i, c, divide(sum[c]));
        int const oldest = (sp + r + 1) % size;
        int const next = std::min(i + r + 1, n - 1);
        sp = (sp + 1) % size;
        for (int c = 0; c < C; ++c) {
            int& slot = stack[std::size_t(oldest * C + c)];
            sum[c] -= out_sum[c];
            out_sum[c] -= slot;
            slot = get(next, c);
            in_sum[c] += slot;
            sum[c] += in_sum[c];
            int const centre = stack[std::size_t(sp * C + c)];
            out_sum[c] += centre;
            in_sum[c] -= centre;
        }
    }
}

template <int C>
void stack_blur(raster const& image, int radius)
{
    int const w = image.width, h = image.height;
    // Everything is allocated before the first pixel changes.
    divider const divide(radius);
    std::vector<int> planes(std::size_t(w) * std::size_t(h) * C);
    std::vector<int> stack(std::size_t(2 * radius + 1) * C);

    for (int y = 0; y < h; ++y) {
        std::uint8_t const* row = image.row(y);
        int* out = planes.data() + std::size_t(y) * std::size_t(w) * C;
        blur_line<C>(w, radius, divide, stack, [row](int x, int c) { return int(row[x * C + c]); },
                     [out](int x, int c, int v) { out[x * C + c] = v; });
    }
    for (int x = 0; x < w; ++x) {
        int const* column = planes.data() + std::size_t(x) * C;
        std::size_t const step = std::size_t(w) * C;
        blur_line<C>(h, radius, divide, stack, [column, step](int y, int c) { return column[y * step + c]; },
                     [&image, x](int y, int c, int v) { image.at(x, y)[c] = std::uint8_t(v); });
    }
}

} // namespace

template <typename Impl>
void image_unified<Impl>::blur(int radius)
{
    timer t("blur", timer_options::printed());
    if (radius < 1)
        return;
    raster const r = writable_raster_of(static_cast<Impl&>(*this));
    if (r.empty())
        return;
    radius = std::min(radius, largest_radius);
    switch (r.bpp) {
    case 1: stack_blur<1>(r, radius); break;
    case 3: stack_blur<3>(r, radius); break;
    case 4: stack_blur<4>(r, radius); break;
    default: throw tl::exception("ERROR: stack blur only available for 1, 3 or 4 bytes per pixel.");
    }
}

template void image_unified<image_freeimage>::blur(int);
template void image_unified<image_crossbreed>::blur(int);
template void image_unified<image_simple<1, unsigned char>>::blur(int);
template void image_unified<image_simple<3, unsigned char>>::blur(int);
template void image_unified<image_simple<4, unsigned char>>::blur(int);

} // namespace tl
