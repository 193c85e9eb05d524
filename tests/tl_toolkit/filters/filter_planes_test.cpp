/*
 * Runs the box blur, the blur next to transparent pixels and the shrink in place on small or
 * random pictures and compares the bytes with a reference. The reference is a slow exact model, a
 * hand-worked row or the scalar kernels' result, which the vector kernels must match bit for bit
 * at the tested widths, radii and worker counts. A buffer owns the pixels and lends the filters a
 * plane over them. The instruction set and worker count are process-wide settings, so a Scope
 * holds them around the filter calls and resets them when it ends.
 */
#include "tl/filters/filter_planes.h"
#include "tl/core/global_storage.h"
#include "tl/core/simd_availability.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace filter_planes_test {

using tl::filter_instruction_set;

// An image buffer with an optional padding after each row.
struct buffer
{
    // These must stay declared before bytes: members are initialised in this order, and the size
    // of bytes comes from stride(), which reads them.
    int width, height, bpp, padding;
    std::vector<std::uint8_t> bytes;

    // Allocates one byte beyond the last row as a guard against writes past the image; a 12 x 10
    // picture of 4 bytes a pixel takes 480 + 1. It also keeps the storage from being empty when
    // the width is 0.
    buffer(int w, int h, int bytes_per_pixel, int pad = 0)
        : width(w), height(h), bpp(bytes_per_pixel), padding(pad), bytes(size_t(stride()) * size_t(h) + 1, 0xCD)
    {
    }
    std::ptrdiff_t stride() const { return std::ptrdiff_t(width) * bpp + padding; }
    // Lends a view without copying, so a filter changes this buffer directly. The plane must not
    // outlive the buffer or a reassignment of its bytes.
    tl::pixel_plane plane() { return {bytes.data(), width, height, stride()}; }
    // Does no range check. With width 5, 4 bytes a pixel and no padding, at(2, 1, 3) is byte 20 +
    // 8 + 3 = 31.
    std::uint8_t& at(int x, int y, int c = 0) { return bytes[size_t(y * stride() + x * bpp + c)]; }
    // Pixel bytes only, row by row.
    std::vector<std::uint8_t> pixels() const
    {
        // Leaves out padding and guard byte, so pictures with different strides can be compared;
        // exact_box works without padding while the tested buffer has some.
        std::vector<std::uint8_t> out;
        for (int y = 0; y < height; ++y)
            out.insert(out.end(), bytes.begin() + y * stride(), bytes.begin() + y * stride() + width * bpp);
        return out;
    }
};

// Forces an instruction set and, if workers is above 0, a worker count for as long as it lives.
// The destructor goes back to automatic and to no custom count, not to the values found before, so
// scopes must not be nested: an inner one would undo the outer one as it ends.
struct Scope
{
    explicit Scope(filter_instruction_set set, int workers = 0)
    {
        tl::force_filter_instruction_set(set);
        // Drops a count left from elsewhere first, so that workers 0 really means the default
        // number.
        tl::global_ints::erase("custom_core_count");
        if (workers > 0)
            tl::global_ints::insert("custom_core_count", workers);
    }
    ~Scope()
    {
        tl::force_filter_instruction_set(filter_instruction_set::automatic);
        tl::global_ints::erase("custom_core_count");
    }
};

// Lists just the sets this processor has. It may be empty, and then the loops over it compare
// nothing; tests with known results name the sets outright instead, since those results must hold
// for whichever kernels run.
std::vector<filter_instruction_set> vector_sets()
{
    std::vector<filter_instruction_set> sets;
    if (tl::simd_availability::instance().sse2)
        sets.push_back(filter_instruction_set::sse2);
    if (tl::simd_availability::instance().avx2)
        sets.push_back(filter_instruction_set::avx2);
    return sets;
}

// Labels failure messages with the set that was asked for. On a processor without it, other
// kernels may have run.
char const* name(filter_instruction_set s)
{
    return s == filter_instruction_set::sse2 ? "sse2" : s == filter_instruction_set::avx2 ? "avx2" : "scalar";
}

buffer random_image(int w, int h, int bpp, int pad, unsigned seed, bool masky)
{
    buffer b(w, h, bpp, pad);
    std::mt19937 gen(seed);
    // Fills padding and guard too, so the padding holds varied bytes and a stray write there shows
    // up. The same seed and size give the same picture in each run.
    for (auto& v : b.bytes)
        v = std::uint8_t(gen());
    // Values under 60 become 0 and values over 150 become 255, so roughly 23% of the bytes are
    // zero and 41% full, with the rest in between for soft edges.
    if (masky) // plenty of zeros and full values, as masks and alpha have
        for (auto& v : b.bytes)
            v = v < 60 ? 0 : (v > 150 ? 255 : v);
    // The random fill overwrote the guard, so it gets back the value that the tests look for.
    b.bytes.back() = 0xCD;
    return b;
}

enum class filter
{
    box,
    box_rows,
    box_columns,
    transparent,
    shrink
};

// Gives the filters one call shape so that tests can loop over them. Only the box variants use
// passes, and shrink takes no pixel size: it works on one byte a pixel.
void apply(filter f, buffer& b, int r, int passes = 1)
{
    switch (f) {
    case filter::box:
        tl::blur_box_plane(b.plane(), b.bpp, r, true, true, passes, "blur_box test");
        break;
    case filter::box_rows:
        tl::blur_box_plane(b.plane(), b.bpp, r, true, false, passes, "blur_box test");
        break;
    case filter::box_columns:
        tl::blur_box_plane(b.plane(), b.bpp, r, false, true, passes, "blur_box test");
        break;
    case filter::transparent:
        tl::blur_transparent_adjacent_plane(b.plane(), b.bpp, r, "blur_transparent_adjacent test");
        break;
    case filter::shrink:
        tl::shrink_from_transparent_plane(b.plane(), r, "shrink test");
        break;
    }
}

// The exact box blur: each direction rounds S / (2r + 1) to the nearest.
std::vector<std::uint8_t> exact_box(buffer b, int r, bool rows, bool columns)
{
    int const d = 2 * r + 1;
    // Reads b and writes to out, so no sum includes a value already blurred in the same pass; b is
    // replaced once the whole picture is done.
    auto pass = [&](bool horizontal) {
        buffer out = b;
        for (int y = 0; y < b.height; ++y)
            for (int x = 0; x < b.width; ++x)
                for (int c = 0; c < b.bpp; ++c) {
                    long s = 0;
                    for (int k = -r; k <= r; ++k) {
                        // Positions outside the picture repeat the edge pixel, which keeps the
                        // divisor at 2r + 1 everywhere, even when the window is wider than the
                        // picture.
                        int const xx = horizontal ? std::min(std::max(x + k, 0), b.width - 1) : x;
                        int const yy = horizontal ? y : std::min(std::max(y + k, 0), b.height - 1);
                        s += b.at(xx, yy, c);
                    }
                    // Adding half the divisor before dividing rounds to nearest in whole numbers.
                    // With r 1 a sum of 255 gives (510 + 3) / 6 = 85, and a sum of 2 gives (4 + 3)
                    // / 6 = 1. The divisor d is odd, so no sum falls exactly halfway.
                    out.at(x, y, c) = std::uint8_t((2 * s + d) / (2 * d));
                }
        b = out;
    };
    // Rows come before columns and are rounded to bytes in between. Swapping the two could change
    // the last bit of a result, and the tests compare exactly.
    if (rows)
        pass(true);
    if (columns)
        pass(false);
    return b.pixels();
}

TEST(FilterPlanes, ForcingChoosesTheKernelSet)
{
    {
        Scope s(filter_instruction_set::scalar);
        EXPECT_STREQ(tl::filter_kernels().name, "scalar");
    }
    auto const& simd = tl::simd_availability::instance();
    {
        // Forcing a set that the processor lacks must fall back to scalar rather than run
        // instructions it cannot execute.
        Scope s(filter_instruction_set::sse2);
        EXPECT_STREQ(tl::filter_kernels().name, simd.sse2 ? "sse2" : "scalar");
    }
    // The scopes above have ended, so this checks that the choice is automatic again and takes the
    // best set present.
    EXPECT_STREQ(tl::filter_kernels().name, simd.avx2 ? "avx2" : simd.sse2 ? "sse2" : "scalar");
}

TEST(FilterPlanes, BoxBlurRowExamples)
{
    struct Case
    {
        std::vector<std::uint8_t> in, out;
    };
    // Worked for r 1 with repeated edges: in 0, 0, 255 the last pixel sums 0 + 255 + 255 = 510 and
    // gives 170. In 0, 1, 1 the first sums to 1 and rounds down to 0, while the middle sums to 2
    // and rounds up to 1.
    Case const cases[] = {{{0, 255, 0}, {85, 85, 85}}, {{0, 0, 255}, {0, 85, 170}}, {{0, 1, 1}, {0, 1, 1}}};
    for (auto set : {filter_instruction_set::scalar, filter_instruction_set::sse2, filter_instruction_set::avx2})
        for (int bpp : {1, 4})
            for (auto const& c : cases) {
                Scope s(set);
                buffer b(3, 1, bpp);
                for (int x = 0; x < 3; ++x)
                    for (int ch = 0; ch < bpp; ++ch)
                        b.at(x, 0, ch) = c.in[size_t(x)];
                tl::blur_box_plane(b.plane(), bpp, 1, true, false, 1, "t");
                for (int x = 0; x < 3; ++x)
                    EXPECT_EQ(b.at(x, 0, bpp - 1), c.out[size_t(x)]) << name(set) << " bpp " << bpp << " x " << x;
            }
}

TEST(FilterPlanes, BoxBlurIsExactOnEveryPath)
{
    struct Case
    {
        int w, h, r, passes;
        bool rows, columns;
    };
    // Besides ordinary sizes this holds a window of 81 over a 65 x 17 picture, a single column, a
    // single row and each direction alone. Radius 0, no passes and no direction must each leave
    // the picture as it was.
    Case const cases[] = {
        {37, 23, 1, 1, true, true},  {40, 9, 4, 1, true, true},    {33, 70, 7, 2, true, true},
        {65, 17, 40, 1, true, true}, {1, 12, 3, 1, true, true},    {20, 1, 2, 1, true, true},
        {35, 19, 3, 3, false, true}, {35, 19, 3, 2, true, false},  {9, 9, 0, 1, true, true},
        {12, 11, 2, 0, true, true},  {8, 8, 2, 1, false, false},
        {1100, 240, 40, 1, true, true}, // wide rows: the rows bands reach are copied on the pool
    };
    std::vector<filter_instruction_set> sets = vector_sets();
    sets.push_back(filter_instruction_set::scalar);
    for (auto const& c : cases)
        for (int bpp : {1, 4}) {
            buffer const original = random_image(c.w, c.h, bpp, 3, unsigned(c.w * 31 + c.h + bpp), false);
            std::vector<std::uint8_t> expect = original.pixels();
            for (int p = 0; p < c.passes && c.r > 0; ++p) {
                // The expected pixels are packed without padding, so the model gets a buffer
                // without padding too. Each pass starts from the rounded bytes of the one before,
                // as rounding once at the end would give other values.
                buffer tmp(c.w, c.h, bpp);
                tmp.bytes.assign(expect.begin(), expect.end());
                expect = exact_box(tmp, c.r, c.rows, c.columns);
            }
            for (auto set : sets) {
                Scope s(set, 3);
                buffer b = original;
                tl::blur_box_plane(b.plane(), bpp, c.r, c.rows, c.columns, c.passes, "t");
                EXPECT_EQ(b.pixels(), expect) << name(set) << " " << c.w << "x" << c.h << " bpp " << bpp << " r " << c.r;
            }
        }
}

TEST(FilterPlanes, KernelsMatchScalarOverWidthsRadiiAndWorkers)
{
    // Widths lie at, just below and just above multiples of 8, 16, 32 and 64, where a kernel
    // passes from full vectors to the leftover pixels. Width 0 must do nothing, and radius 300 is
    // larger than every picture here.
    int const widths[] = {0, 1, 7, 8, 9, 15, 16, 17, 31, 32, 33, 47, 64, 65, 129};
    int const heights[] = {1, 5, 8, 9, 23};
    int const radii[] = {1, 2, 9, 300};
    filter const filters[] = {filter::box, filter::box_rows, filter::box_columns, filter::transparent, filter::shrink};
    for (filter f : filters)
        for (int bpp : {1, 4}) {
            if (f == filter::shrink && bpp == 4)
                continue;
            for (int w : widths)
                for (int h : heights)
                    for (int r : radii) {
                        unsigned const seed = unsigned(w * 7919 + h * 31 + r + bpp);
                        // The padding is 0, 2 or 4 bytes depending on the width, for example 2 for
                        // width 7, so rows do not always start at aligned addresses. Filters other
                        // than the full box get mask-like data, rich in zeros and full values.
                        buffer const original = random_image(w, h, bpp, (w % 3) * 2, seed, f != filter::box);
                        std::vector<std::uint8_t> reference;
                        {
                            // The inner block ends this scope before the next one begins, so its
                            // reset cannot undo the settings of the vector runs.
                            Scope s(filter_instruction_set::scalar, 1);
                            buffer b = original;
                            apply(f, b, r);
                            reference = b.pixels();
                            EXPECT_EQ(b.bytes.back(), 0xCD) << "wrote past the image";
                        }
                        for (auto set : vector_sets())
                            for (int workers : {1, 3, 8}) {
                                Scope s(set, workers);
                                buffer b = original;
                                apply(f, b, r);
                                ASSERT_EQ(b.pixels(), reference) << "filter " << int(f) << " " << name(set) << " "
                                                                 << w << "x" << h << " bpp " << bpp << " r " << r
                                                                 << " workers " << workers;
                                // Row padding is never written.
                                for (int y = 0; y < h; ++y)
                                    for (int p = w * bpp; p < b.stride(); ++p)
                                        ASSERT_EQ(b.bytes[size_t(y * b.stride() + p)], original.bytes[size_t(y * b.stride() + p)]);
                            }
                    }
        }
}

TEST(FilterPlanes, OneColourStaysForEveryRadius)
{
    // An even picture must come through unchanged, since a sum of d equal values v rounds back to
    // v. At radius 1000 the window has 2001 samples and a sum can reach 255 * 2001 = 510255, far
    // beyond 16 bits.
    for (auto set : {filter_instruction_set::scalar, filter_instruction_set::sse2, filter_instruction_set::avx2})
        for (int r : {1, 3, 50, 1000}) {
            Scope s(set);
            buffer b(70, 40, 4);
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 70; ++x)
                    for (int c = 0; c < 4; ++c)
                        b.at(x, y, c) = std::uint8_t(c == 3 ? 255 : 37 + 60 * c);
            buffer const before = b;
            tl::blur_box_plane(b.plane(), 4, r, true, true, 2, "t");
            EXPECT_EQ(b.pixels(), before.pixels()) << name(set) << " r " << r;
            // Continues on the blurred buffer, which the check above has just found equal to the
            // original.
            tl::blur_transparent_adjacent_plane(b.plane(), 4, r, "t");
            EXPECT_EQ(b.pixels(), before.pixels()) << "fully opaque stays opaque " << name(set) << " r " << r;
        }
}

// Opaque left of column 6, transparent from there on; distinct colours.
buffer edge_image(int bpp)
{
    buffer b(12, 10, bpp);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x) {
            if (bpp == 4) {
                // The colours vary with column and row, so a colour moved or blended into a
                // neighbour would show. The largest is 110, so none wraps around in a byte.
                b.at(x, y, 0) = std::uint8_t(x * 10);
                b.at(x, y, 1) = std::uint8_t(y * 10);
                b.at(x, y, 2) = 99;
                b.at(x, y, 3) = x < 6 ? 255 : 0;
            } else {
                b.at(x, y) = x < 6 ? 255 : 0;
            }
        }
    return b;
}

// Takes the last channel, which is alpha with four bytes a pixel and the value itself with one.
// Returns ints so that a failure prints numbers instead of characters.
std::vector<int> coverage_row(buffer& b, int y)
{
    std::vector<int> out;
    for (int x = 0; x < b.width; ++x)
        out.push_back(b.at(x, y, b.bpp - 1));
    return out;
}

TEST(FilterPlanes, TransparentEdgeExamples)
{
    struct Case
    {
        int bpp, r;
        std::vector<int> row;
    };
    // The fade lies inside the opaque part, and columns 6 to 11 stay 0 in each case. For r 2 the
    // steps are fifths of 255: with 4 bytes a pixel column 4 is 51, with one byte it is 153 and
    // column 5 is 51. The two pixel sizes therefore give different edges and cannot share a row of
    // expected values. At r 3 the fade already reaches column 3.
    Case const cases[] = {
        {4, 2, {255, 255, 255, 255, 51, 0, 0, 0, 0, 0, 0, 0}},
        {4, 1, {255, 255, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0}},
        {4, 3, {255, 255, 255, 109, 0, 0, 0, 0, 0, 0, 0, 0}},
        {1, 2, {255, 255, 255, 255, 153, 51, 0, 0, 0, 0, 0, 0}},
    };
    for (auto set : {filter_instruction_set::scalar, filter_instruction_set::sse2, filter_instruction_set::avx2})
        for (auto const& c : cases) {
            Scope s(set);
            buffer b = edge_image(c.bpp);
            tl::blur_transparent_adjacent_plane(b.plane(), c.bpp, c.r, "t");
            // The input is the same in each row, so the top, middle and bottom rows must agree; a
            // wrong treatment of the upper or lower border would show here.
            for (int y : {0, 5, 9})
                EXPECT_EQ(coverage_row(b, y), c.row) << name(set) << " bpp " << c.bpp << " r " << c.r;
            // Alpha alone may change. Colours must survive even where the pixel is or becomes
            // fully transparent.
            if (c.bpp == 4) {
                for (int y = 0; y < 10; ++y)
                    for (int x = 0; x < 12; ++x)
                        ASSERT_TRUE(b.at(x, y, 0) == x * 10 && b.at(x, y, 1) == y * 10 && b.at(x, y, 2) == 99);
            }
        }
}

TEST(FilterPlanes, TransparentLinesAndIsolatedPixels)
{
    for (auto set : {filter_instruction_set::scalar, filter_instruction_set::sse2, filter_instruction_set::avx2}) {
        Scope s(set);
        buffer b(40, 40, 4);
        std::fill(b.bytes.begin(), b.bytes.end(), 0);
        b.at(5, 5, 3) = 200;             // isolated pixel: kept as it was
        for (int y = 10; y < 30; ++y)    // vertical line: kept
            b.at(20, y, 3) = 255;
        for (int x = 2; x < 38; ++x)     // horizontal line: cleared
            b.at(x, 35, 3) = 255;
        tl::blur_transparent_adjacent_plane(b.plane(), 4, 1, "t");
        // 200 rather than 255 shows that the pixel keeps its own alpha. The points tested on the
        // two lines lie at their middle, away from the line ends.
        EXPECT_EQ(b.at(5, 5, 3), 200) << name(set);
        EXPECT_EQ(b.at(20, 20, 3), 255) << name(set);
        EXPECT_EQ(b.at(20, 35, 3), 0) << name(set);
    }
}

TEST(FilterPlanes, ShrinkExamples)
{
    for (auto set : {filter_instruction_set::scalar, filter_instruction_set::sse2, filter_instruction_set::avx2}) {
        Scope s(set);
        // The values run from 1 to 255 and never reach 0, so the zeros set below are the only ones
        // the shrink can grow from. The width of 37 leaves 5 pixels over after 32.
        auto make = [] {
            buffer b(37, 35, 1, 3);
            for (int y = 0; y < 35; ++y)
                for (int x = 0; x < 37; ++x)
                    b.at(x, y) = std::uint8_t(1 + (x * 7 + y * 3) % 255);
            return b;
        };
        buffer b = make();
        buffer const untouched = b;
        tl::shrink_from_transparent_plane(b.plane(), 2, "t");
        EXPECT_EQ(b.pixels(), untouched.pixels()) << "no zero: values 1..255 kept";

        b = make();
        b.at(10, 20) = 0;
        b.at(0, 0) = 0;
        tl::shrink_from_transparent_plane(b.plane(), 1, "t");
        for (int y = 0; y < 35; ++y)
            for (int x = 0; x < 37; ++x) {
                // A zero clears the square of pixels up to r away on both axes: around (10, 20)
                // that is columns 9 to 11 and rows 19 to 21. In the corner only a 2 x 2 block lies
                // inside the picture.
                bool const cleared = (std::abs(x - 10) <= 1 && std::abs(y - 20) <= 1) || (x <= 1 && y <= 1);
                ASSERT_EQ(b.at(x, y), cleared ? 0 : untouched.pixels()[size_t(y * 37 + x)]) << name(set) << " " << x << "," << y;
            }

        b = make();
        // From this corner the farthest pixel is 36 columns and 34 rows away, within radius 40, so
        // the whole picture must turn to zero.
        b.at(36, 34) = 0;
        tl::shrink_from_transparent_plane(b.plane(), 40, "t");
        for (auto v : b.pixels())
            ASSERT_EQ(v, 0) << name(set);
    }
}

TEST(FilterPlanes, NothingHappensBelowRadiusOneOrWithoutPixels)
{
    buffer b = random_image(9, 9, 4, 0, 5, false);
    buffer const before = b;
    tl::blur_box_plane(b.plane(), 4, 0, true, true, 1, "t");
    tl::blur_box_plane(b.plane(), 4, -3, true, true, 1, "t");
    tl::blur_box_plane(b.plane(), 4, 2, true, true, 0, "t");
    tl::blur_transparent_adjacent_plane(b.plane(), 4, 0, "t");
    // Compares all bytes including the guard, as a call with nothing to do must not write at all.
    EXPECT_EQ(b.bytes, before.bytes);
    // A picture without columns has no result to check; the calls just have to return.
    buffer empty(0, 5, 1);
    tl::shrink_from_transparent_plane(empty.plane(), 3, "t");
    tl::blur_box_plane(empty.plane(), 1, 3, true, true, 1, "t");
}

TEST(FilterPlanes, WideBandsSweptInSeveralChunks)
{
    struct Case
    {
        filter f;
        int w, bpp, r;
    };
    // Rows take 8400 or 9000 bytes, and a single worker sweeps them, so a difference from scalar
    // points at the seams between chunks rather than at threads. Radius 90 also reaches far beyond
    // the 6 rows.
    Case const cases[] = {{filter::box, 2100, 4, 3}, {filter::box, 9000, 1, 2}, {filter::shrink, 9000, 1, 1},
                          {filter::shrink, 9000, 1, 90}, {filter::transparent, 2100, 4, 2}};
    for (auto const& c : cases) {
        buffer const original = random_image(c.w, 6, c.bpp, 0, unsigned(c.w + c.r), c.f != filter::box);
        buffer expect = original;
        {
            Scope s(filter_instruction_set::scalar, 1);
            apply(c.f, expect, c.r);
        }
        for (auto set : vector_sets()) {
            Scope s(set, 1);
            buffer b = original;
            apply(c.f, b, c.r);
            EXPECT_EQ(b.pixels(), expect.pixels()) << int(c.f) << " " << name(set) << " w " << c.w << " r " << c.r;
        }
    }
}

// The vector sets shrink small radii in one pass over bands of rows; the rows
// next to band edges are shared with the neighbour band, and bands may be
// shorter than the radius.
TEST(FilterPlanes, SinglePassShrinkMatchesScalarAcrossBandEdges)
{
    int const widths[] = {1, 5, 31, 33, 70};
    int const heights[] = {2, 3, 17, 40, 100};
    // The radii sit on both sides of 8 and 16, so a change of method at such a size is compared
    // with scalar before and after the switch.
    int const radii[] = {1, 2, 3, 7, 8, 15, 16, 17};
    for (int w : widths)
        for (int h : heights)
            for (int r : radii)
                for (int sparse : {0, 1}) {
                    unsigned const seed = unsigned(w * 131 + h * 17 + r * 3 + sparse);
                    buffer original(w, h, 1, (w % 2) * 3);
                    std::mt19937 gen(seed);
                    for (auto& v : original.bytes) { // few zeros, or a zero in about one of six
                        unsigned const g = gen();
                        // The low part of the number decides whether a byte is zero; the higher
                        // bits give the others a value from 1 to 255. No other byte can then turn
                        // out zero by chance, and the share stays at one in 6 or one in 97.
                        v = std::uint8_t(g % (sparse ? 97 : 6) == 0 ? 0 : 1 + (g >> 8) % 255);
                    }
                    original.bytes.back() = 0xCD;
                    buffer reference = original;
                    {
                        Scope s(filter_instruction_set::scalar, 1);
                        tl::shrink_from_transparent_plane(reference.plane(), r, "t");
                    }
                    // With up to 13 workers and as few as 2 rows there can be more workers than
                    // rows. Comparing whole buffers also catches a write into padding or guard
                    // byte.
                    for (auto set : vector_sets())
                        for (int workers : {1, 2, 3, 5, 8, 13}) {
                            Scope s(set, workers);
                            buffer b = original;
                            tl::shrink_from_transparent_plane(b.plane(), r, "t");
                            ASSERT_EQ(b.bytes, reference.bytes) << name(set) << " " << w << "x" << h << " r " << r
                                                                << " workers " << workers << " sparse " << sparse;
                        }
                }
}

// Wide images with many bands make their edge rows on the pool rather than
// on the calling thread.
TEST(FilterPlanes, SinglePassShrinkOfWideImagesMatchesScalar)
{
    for (int r : {9, 16})
        for (int workers : {5, 8}) {
            buffer original(4200, 160, 1, 2);
            std::mt19937 gen(unsigned(r * 10 + workers));
            for (auto& v : original.bytes) {
                unsigned const g = gen();
                // About 168 zeros fall among some 672000 bytes. At r 16 each clears at most 33 x
                // 33 = 1089 pixels, so well over half the picture keeps its values and both
                // cleared and kept areas are compared.
                v = std::uint8_t(g % 4001 == 0 ? 0 : 1 + (g >> 8) % 255);
            }
            // Copied before the filter runs, as the filter works in place and the vector runs
            // below need the untouched original.
            buffer reference = original;
            {
                Scope s(filter_instruction_set::scalar, 1);
                tl::shrink_from_transparent_plane(reference.plane(), r, "t");
            }
            for (auto set : vector_sets()) {
                Scope s(set, workers);
                buffer b = original;
                tl::shrink_from_transparent_plane(b.plane(), r, "t");
                ASSERT_EQ(b.bytes, reference.bytes) << name(set) << " r " << r << " workers " << workers;
            }
        }
}

} // namespace filter_planes_test
