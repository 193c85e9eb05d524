/*
 * Resizes images of one or four bytes per pixel. When neither side grows, the source is averaged
 * by area in two passes, first along the rows into an intermediate image and then down its
 * columns; otherwise the result is interpolated between four neighbouring source pixels, with
 * separate arithmetic for each pixel size. scaled_bilinear prepares the result and its attributes,
 * wraps both images as rasters and spreads the chosen routine over threads. Bands share the source
 * for reading and write separate parts of the target.
 */
#include "tl/exception.h"
#include "tl/image_raster.h"
#include "tl/threaded_process.h"

#include <lcms2.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace tl {

namespace {

// Halves away from zero, then one byte.
inline std::uint8_t round_byte(float v)
{
    // The constant just below one half matters for 0.49999997: adding 0.5 would round the float
    // sum up to 1, while this sum stays below 1 and truncates to 0. A value of 2.5 still becomes
    // 3.
    int const i = int(v + (v < 0 ? -0.49999997f : 0.49999997f));
    return std::uint8_t(std::clamp(i, 0, 255));
}

// Area averaging of lines of S samples down to D results (D <= S), in units
// where a sample is D long and a result S long. The sequence of steps is the
// same for every line, so a band of lines is reduced together: add(k, weight)
// adds sample k of every line into the accumulators, set(k, weight) restarts
// them with it, put(j) writes result j and clear() zeroes them.
template <typename Add, typename Set, typename Emit, typename Clear>
void area_reduce(int S, int D, Add add, Set set, Emit put, Clear clear)
{
    // g is the length of the current result that is not covered yet. With S = 5 and D = 2, result
    // 0 takes samples 0 and 1 whole and half of sample 2, and result 1 takes the other half and
    // samples 3 and 4. The weights of a result add up to S / D, here 2.5, which callers divide
    // out.
    std::int64_t g = S;
    int k = 0;
    for (int j = 0; j < D; ++j) {
        while (g >= D) {
            add(std::min(k, S - 1), 1.f);
            g -= D;
            ++k;
        }
        if (g > 0) {
            add(std::min(k, S - 1), float(g) / float(D));
            g -= D;
        }
        put(j);
        // A negative g is the part of the sample that reaches into the next result, so the
        // accumulators restart with that share. At the last result g is exactly 0, because D
        // results and S samples have the same total length, so no sample past the end is asked
        // for.
        if (g != 0) {
            set(k, float(-g) / float(D));
            ++k;
        } else {
            clear();
        }
        // g is above -D at this point, so with D <= S it becomes positive again and the next
        // result has something to cover. A larger D would break this.
        g += S;
    }
}

// Pass 1: rows y1..y2 of the source reduced to the intermediate's width.
template <int C>
void area_rows(raster const& src, raster const& mid, QRect band)
{
    int const S = src.width, D = mid.width;
    // Turns the weighted sum into an average, since the weights of one result add up to S / D.
    float const scale = float(D) / float(S);
    float a[C];
    for (int y = band.top(); y <= band.bottom(); ++y) {
        // Source and intermediate have the same height in this pass, so row y feeds row y and
        // bands of rows are independent.
        std::uint8_t const* in = src.row(std::min(y, src.height - 1));
        std::uint8_t* out = mid.row(y);
        std::fill_n(a, C, 0.f);
        area_reduce(
            S, D,
            [&](int k, float w) {
                for (int c = 0; c < C; ++c)
                    a[c] += float(in[k * C + c]) * w;
            },
            [&](int k, float w) {
                for (int c = 0; c < C; ++c)
                    a[c] = float(in[k * C + c]) * w;
            },
            [&](int j) {
                for (int c = 0; c < C; ++c)
                    out[j * C + c] = round_byte(a[c] * scale);
            },
            [&] { std::fill_n(a, C, 0.f); });
    }
}

// Pass 2: columns x1..x2 of the intermediate reduced to the result's height,
// walking the intermediate row by row for all columns of the band at once.
template <int C>
void area_columns(raster const& mid, raster const& dst, QRect band)
{
    int const S = mid.height, D = dst.height;
    float const scale = float(D) / float(S);
    // Counts channels, not pixels: columns 10 to 19 at four bytes give n = 40. The channels are
    // summed separately but treated alike, so one flat loop serves them.
    int const x1 = band.left(), n = (band.right() - band.left() + 1) * C;
    std::vector<float> a(std::size_t(n), 0.f);
    float* acc = a.data();
    area_reduce(
        S, D,
        [&](int k, float w) {
            std::uint8_t const* in = mid.row(k) + x1 * C;
            for (int i = 0; i < n; ++i)
                acc[i] += float(in[i]) * w;
        },
        [&](int k, float w) {
            std::uint8_t const* in = mid.row(k) + x1 * C;
            for (int i = 0; i < n; ++i)
                acc[i] = float(in[i]) * w;
        },
        [&](int j) {
            std::uint8_t* out = dst.row(j) + x1 * C;
            for (int i = 0; i < n; ++i)
                out[i] = round_byte(acc[i] * scale);
        },
        [&] { std::fill(a.begin(), a.end(), 0.f); });
}

// Four bytes per pixel, 8-bit weights, no half-pixel shift. Coordinates are
// full-width integers and clamped, so every read stays inside the source.
void bilinear_4(raster const& src, raster const& dst, QRect band)
{
    int const W = src.width, H = src.height;
    float const ax = float(W) / float(dst.width);
    float const ay = float(H) / float(dst.height);
    int const x1 = band.left(), x2 = band.right();
    // Columns and fractions are the same for every row, so they are worked out once per band.
    // Going from 4 to 8 pixels, ax is 0.5, and x = 3 falls on 1.5: column 1 with a fraction of
    // 128, halfway to column 2.
    std::vector<int> col(std::size_t(x2 - x1 + 1)), fxs(col.size());
    for (int x = x1; x <= x2; ++x) {
        float const xf = float(x) * ax;
        // The clamp also catches a float product that rounds up to W.
        int const c = std::min(int(xf), W - 1);
        col[std::size_t(x - x1)] = c;
        fxs[std::size_t(x - x1)] = std::clamp(int((xf - float(c)) * 256.f), 0, 256);
    }
    for (int y = band.top(); y <= band.bottom(); ++y) {
        float const yf = float(y) * ay;
        int const r = std::min(int(yf), H - 1);
        unsigned const fy = unsigned(std::clamp(int((yf - float(r)) * 256.f), 0, 256));
        std::uint8_t const* top = src.row(r);
        // The last row is its own lower neighbour, and the last column below likewise uses an
        // offset of 0, so edge pixels are repeated instead of reading outside.
        std::uint8_t const* bottom = src.row(r < H - 1 ? r + 1 : r);
        std::uint8_t* out = dst.row(y) + std::int64_t(x1) * 4;
        for (int i = 0; i <= x2 - x1; ++i, out += 4) {
            int const c = col[std::size_t(i)];
            unsigned const fx = unsigned(fxs[std::size_t(i)]);
            int const right = c < W - 1 ? 4 : 0;
            std::uint8_t const* tl_ = top + c * 4;
            std::uint8_t const* bl = bottom + c * 4;
            for (int ch = 0; ch < 4; ++ch) {
                // Both weights add up to 256, so the shift by 8 restores the byte range and an
                // even area keeps its value. The vertical blend comes first, then the horizontal
                // one.
                unsigned const left = (tl_[ch] * (256 - fy) + bl[ch] * fy) >> 8;
                unsigned const rgt = (tl_[ch + right] * (256 - fy) + bl[ch + right] * fy) >> 8;
                out[ch] = std::uint8_t((left * (256 - fx) + rgt * fx) >> 8);
            }
        }
    }
}

// One byte per pixel, fixed point in 1/1024 of a source pixel with the offset
// (D div S) - 480. Positions past the last column or row are clamped to it.
void bilinear_1(raster const& src, raster const& dst, int first_row, int end_row)
{
    int const W = src.width, H = src.height;
    // Source distance per target pixel in 1/1024 units. From 100 to 200 pixels rx is 512 and ox is
    // 2 - 480 = -478, so x = 3 gives 1536 - 478 = 1058: column 1 with a fraction of 8 out of 256.
    float const rx = float(W * 1024.0 / dst.width);
    float const ry = float(H * 1024.0 / dst.height);
    int const ox = dst.width / W - 480;
    int const oy = dst.height / H - 480;
    auto fixed = [](float pos, int offset) {
        std::int64_t v = std::int64_t(pos) + offset;
        // Positions before the first pixel are held at 0, so the shifts below work on non-negative
        // numbers and the index cannot go below 0. In the example above, x = 0 gives -478 and
        // becomes 0.
        return v <= 0 ? std::int64_t(0) : v;
    };
    std::vector<int> col(std::size_t(dst.width)), fxs(col.size());
    for (int x = 0; x < dst.width; ++x) {
        std::int64_t const X = fixed(float(x) * rx, ox);
        col[std::size_t(x)] = int(std::min<std::int64_t>(X >> 10, W - 1));
        // Bits 2 to 9 are the upper eight bits of the fraction, so the weight ends at 255 and does
        // not reach 256 as in bilinear_4.
        fxs[std::size_t(x)] = int((X >> 2) & 0xff);
    }
    // end_row is exclusive, unlike the bottom of the QRect bands used elsewhere.
    for (int y = first_row; y < end_row; ++y) {
        std::int64_t const Y = fixed(float(y) * ry, oy);
        int const r = int(std::min<std::int64_t>(Y >> 10, H - 1));
        unsigned const fy = unsigned((Y >> 2) & 0xff);
        std::uint8_t const* top = src.row(r);
        std::uint8_t const* bottom = src.row(r < H - 1 ? r + 1 : r);
        std::uint8_t* out = dst.row(y);
        for (int x = 0; x < dst.width; ++x) {
            int const c = col[std::size_t(x)];
            unsigned const fx = unsigned(fxs[std::size_t(x)]);
            int const c2 = c < W - 1 ? c + 1 : c;
            unsigned const left = (top[c] * (256 - fy) + bottom[c] * fy) >> 8;
            unsigned const right = (top[c2] * (256 - fy) + bottom[c2] * fy) >> 8;
            out[x] = std::uint8_t((left * (256 - fx) + right * fx) >> 8);
        }
    }
}

template <typename Impl>
int pixel_size(image_unified<Impl> const& image)
{
    // depth() counts bits. A depth below 8 gives 0 here, which does not meet the assertion in
    // scaled_bilinear.
    if constexpr (std::is_same<Impl, image_crossbreed>::value)
        return image.depth() / 8;
    else
        return image.bytes_per_pixel();
}

} // namespace

template <typename Impl>
image_unified<Impl> image_unified<Impl>::scaled_bilinear(int width, int height) const
{
    int const bpp = pixel_size(*this);
    if (this->width() > 0 && this->height() > 0)
        TL_ASSERT(bpp==1||bpp==4);
    if constexpr (std::is_same<Impl, image_crossbreed>::value) {
        // Display results are always 32-bit: scale 8-bit sources as 32-bit.
        if (bpp == 1) {
            // The widened copy has four bytes per pixel, so the call recurses once at most. Flags
            // and tags are copied first, because the inner call takes them from wide.
            image_unified wide(this->convertToFormat(QImage::Format_ARGB32));
            wide.copy_flags_and_tags_from(*this);
            return wide.scaled_bilinear(width, height);
        }
    }
    // A side below 1 is replaced by 10, so the result has a positive size whatever the caller
    // passes.
    int const W = width < 1 ? 10 : width;
    int const H = height < 1 ? 10 : height;

    image_unified result;
    if constexpr (std::is_same<Impl, image_freeimage>::value) {
        if (bpp == 1)
            static_cast<image_freeimage&>(result) = image_freeimage(W, H, pixel<1, unsigned char>(0));
        else
            static_cast<image_freeimage&>(result) = image_freeimage(W, H, false);
        // Attributes follow the assignment above, which gives the base part new contents.
        result.copy_attributes_from(this);
    } else if constexpr (std::is_same<Impl, image_crossbreed>::value) {
        static_cast<QImage&>(result) = image_crossbreed(W, H, pixel_argb(0xffffffff));
        result.copy_flags_and_tags_from(*this);
    } else {
        result = image_unified(W, H, false);
        result.copy_flags_and_tags_from(*this);
    }
    raster const src = raster_of(static_cast<Impl const&>(*this));
    raster const dst = writable_raster_of(static_cast<Impl&>(result));
    if (src.empty() || dst.empty())
        return result;

    // Both sides must be no larger than the source: 100 x 100 to 50 x 200 is interpolated, as
    // area_reduce cannot enlarge. Equal sizes come here too and reproduce the pixels, each sample
    // having weight 1.
    if (src.width >= W && src.height >= H) {
        // Target width by source height: 1000 x 800 to 100 x 50 at four bytes takes 100 * 800 * 4
        // = 320000 bytes. The memory starts uninitialised and is filled by the first pass.
        // Starting the product with std::size_t keeps it out of int range limits.
        std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[std::size_t(W) * src.height * bpp]);
        raster const mid{block.get(), std::int64_t(W) * bpp, W, src.height, bpp};
        image_threaded_process<0>(mid.rect(), [src, mid, bpp](QRect band) {
            if (bpp == 4)
                area_rows<4>(src, mid, band);
            else
                area_rows<1>(src, mid, band);
        }, false);
        // Needs the first pass to be complete, since a band of columns reads every row of the
        // intermediate.
        image_threaded_process<0>(mid.rect(), [mid, dst, bpp](QRect band) {
            if (bpp == 4)
                area_columns<4>(mid, dst, band);
            else
                area_columns<1>(mid, dst, band);
        }, true);
    } else if (bpp == 4) {
        image_threaded_process<0>(dst.rect(), [src, dst](QRect band) { bilinear_4(src, dst, band); }, false);
    } else {
        image_threaded_process<Impl, 0>(
            result, [src, dst](image_unified&, unified_pixel_iterator<Impl> begin, unified_pixel_iterator<Impl> end,
                               unsigned int) {
                int first = 0, last_end = 0;
                // Turns the iterator range into the row numbers bilinear_1 works with.
                band_rows(begin, end, dst.pitch, first, last_end);
                bilinear_1(src, dst, first, last_end);
            });
    }
    return result;
}

// The template body is in a .cpp file, so each image type that uses the function needs an
// instantiation here.
template image_unified<image_freeimage> image_unified<image_freeimage>::scaled_bilinear(int, int) const;
template image_unified<image_crossbreed> image_unified<image_crossbreed>::scaled_bilinear(int, int) const;
template image_unified<image_simple<1, unsigned char>>
image_unified<image_simple<1, unsigned char>>::scaled_bilinear(int, int) const;
template image_unified<image_simple<4, unsigned char>>
image_unified<image_simple<4, unsigned char>>::scaled_bilinear(int, int) const;

} // namespace tl
