/*
 * Samples, blurs and compares three-dimensional colour tables, and manages the aligned memory of
 * their packed form. A sample is first reduced to a base cell and a fraction per axis, by value_at
 * for coordinates in 0..1 or by grid_cell for points of an integer grid; interpolate then mixes
 * the eight corners of that cell. The blurs read from a copy or a scratch table, never from the
 * one being written. Samplers and blurs ask usable first, because edge_length and values are
 * public and can be changed separately.
 */
#include "tl/colour/lut_rgba_variable.h"

#include "tl/core/threaded_process.h"
#include "tl/core/timer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace tl {

// --- packed table ---------------------------------------------------------------

lut_packed_table::lut_packed_table(lut_packed_table const& other)
{
    // The members start out null, so the release inside allocate frees nothing here. Copying an
    // empty table still obtains a small block, which leaves data() non-null with count() 0: judge
    // emptiness by count().
    allocate(other.count_);
    if (other.count_)
        std::memcpy(data_, other.data_, other.count_ * 4);
}

lut_packed_table& lut_packed_table::operator=(lut_packed_table const& other)
{
    if (this != &other) {
        // The copy is complete before anything of this table is freed, so a bad_alloc leaves the
        // table as it was.
        lut_packed_table copy(other);
        *this = std::move(copy);
    }
    return *this;
}

lut_packed_table::lut_packed_table(lut_packed_table&& other) noexcept
    : raw_(std::exchange(other.raw_, nullptr)), data_(std::exchange(other.data_, nullptr)),
      count_(std::exchange(other.count_, 0))
{
}

// The old block is released before the new one is taken over, or it would leak. Without the self
// test, release would free the very block to be kept.
lut_packed_table& lut_packed_table::operator=(lut_packed_table&& other) noexcept
{
    if (this != &other) {
        release();
        raw_ = std::exchange(other.raw_, nullptr);
        data_ = std::exchange(other.data_, nullptr);
        count_ = std::exchange(other.count_, 0);
    }
    return *this;
}

lut_packed_table::~lut_packed_table() { release(); }

void lut_packed_table::allocate(std::size_t count)
{
    // The 32 extra bytes leave room for the alignment below. The old block is freed only once this
    // one exists, so a failure keeps the old contents.
    void* raw = std::malloc(count * 4 + 32);
    if (!raw)
        throw std::bad_alloc();
    release();
    raw_ = raw;
    // Rounding down to 16 and adding 16 lands 1 to 16 bytes past raw: 0x1008 gives 0x1010, and
    // 0x1010 gives 0x1020. free needs the address malloc returned, which is why raw_ is kept
    // beside data_.
    data_ = reinterpret_cast<std::uint32_t*>((reinterpret_cast<std::uintptr_t>(raw) & ~std::uintptr_t(15)) + 16);
    count_ = count;
}

void lut_packed_table::release()
{
    std::free(raw_);
    raw_ = nullptr;
    data_ = nullptr;
    count_ = 0;
}

// --- table ------------------------------------------------------------------------

namespace {

// lo (1 - t) + hi t: the weight of lo in double precision, the product hi t in
// single, the sum in double, rounded to single.
inline float mix(float lo, float hi, float t) { return float(double(lo) * (1.0 - double(t)) + double(hi * t)); }

// Alpha is mixed like the colours. A t outside 0..1 extends the line: lo 10, hi 20 and t 1.5 give
// -5 + 30 = 25.
inline lut_node mix(lut_node const& lo, lut_node const& hi, float t)
{
    lut_node out;
    for (int c = 0; c < 4; ++c)
        out.c[c] = mix(lo.c[c], hi.c[c], t);
    return out;
}

} // namespace

lut_rgba_variable::lut_rgba_variable(std::uint32_t edge)
    : edge_length(edge), values(std::size_t(edge) * edge * edge)
{
}

// Blue runs fastest: with 32 points, node (1, 2, 3) is (1 * 32 + 2) * 32 + 3 = 1091. Nothing is
// range-checked, so callers must keep each index within 0..n-1.
lut_node& lut_rgba_variable::node(int r, int g, int b)
{
    std::size_t const n = edge_length;
    return values[(std::size_t(r) * n + std::size_t(g)) * n + std::size_t(b)];
}

lut_node const& lut_rgba_variable::node(int r, int g, int b) const
{
    std::size_t const n = edge_length;
    return values[(std::size_t(r) * n + std::size_t(g)) * n + std::size_t(b)];
}

// Two points per axis are the least that form a cell; with fewer, the samplers' last base index n
// - 2 would be negative.
bool lut_rgba_variable::usable() const
{
    std::size_t const n = edge_length;
    return n >= 2 && values.size() == n * n * n;
}

// Each base index may be at most n - 2, because the next node along every axis is read too.
// Fractions outside 0..1 are allowed and extrapolate.
lut_node lut_rgba_variable::interpolate(std::array<int, 3> i, std::array<float, 3> t) const
{
    // Red first (four mixes), then green (two), then blue.
    lut_node along_r[2][2];
    for (int g = 0; g < 2; ++g)
        for (int b = 0; b < 2; ++b)
            along_r[g][b] = mix(node(i[0], i[1] + g, i[2] + b), node(i[0] + 1, i[1] + g, i[2] + b), t[0]);
    lut_node const along_g0 = mix(along_r[0][0], along_r[1][0], t[1]);
    lut_node const along_g1 = mix(along_r[0][1], along_r[1][1], t[1]);
    return mix(along_g0, along_g1, t[2]);
}

lut_node lut_rgba_variable::value_at(float r, float g, float b) const
{
    if (!usable())
        return {};
    int const n = int(edge_length);
    float const s = float(n - 1);
    std::array<int, 3> base;
    std::array<float, 3> t;
    float const xs[3] = {r, g, b};
    for (int a = 0; a < 3; ++a) {
        // With 17 points, 0.5 gives p = 8: cell 8, fraction 0. 1.0 gives p = 16, held to cell 15
        // with fraction 1, which is the last node. 1.1 gives cell 15 with fraction 2.6.
        float const p = xs[a] * s;
        // Unsigned, so a negative position takes the last cell as well.
        base[std::size_t(a)] = int(std::min(unsigned(n - 2), unsigned(int(p))));
        t[std::size_t(a)] = p - float(base[std::size_t(a)]);
    }
    return interpolate(base, t);
}

namespace {

// Base cell and fraction of grid index x of a grid of points 0..last sampled
// on a table of n points.
void grid_cell(int x, int last, int n, int& base, float& fraction)
{
    x = std::clamp(x, 0, last);
    // For x = 128, last = 255 and n = 17, f * x is 8.03, so the base is 8 and the fraction 128 /
    // 15.9375 - 8 = 0.031. x = 255 is held to base 15 with fraction 1, so that base + 1 stays in
    // the table.
    float const f = float(n - 1) / float(last);
    base = std::min(n - 2, int(f * float(x)));
    float const step = float(last) / float(n - 1);
    fraction = float(x) / step - float(base);
}

} // namespace

lut_node lut_rgba_variable::value_at_grid(int r, int g, int b, int last) const
{
    if (!usable())
        return {};
    // A table of the grid's own size needs no mixing, which keeps its nodes free of rounding.
    if (edge_length == std::uint32_t(last + 1))
        return node(std::clamp(r, 0, last), std::clamp(g, 0, last), std::clamp(b, 0, last));
    std::array<int, 3> base;
    std::array<float, 3> t;
    int const xs[3] = {r, g, b};
    for (std::size_t a = 0; a < 3; ++a)
        grid_cell(xs[a], last, int(edge_length), base[a], t[a]);
    return interpolate(base, t);
}

lut_node lut_rgba_variable::value_at_17_grid(int r, int g, int b) const { return value_at_grid(r, g, b, 16); }

lut_node lut_rgba_variable::value_at_256_grid(int r, int g, int b) const { return value_at_grid(r, g, b, 255); }

// The negated comparison also turns away a NaN radius. Cost grows with the cube of the radius;
// blur_fast is the cheaper, separable form.
void lut_rgba_variable::blur(float radius)
{
    if (!(radius > 0.f) || !usable())
        return;
    timer t("lut::blur", timer_options::printed());
    // Neighbours are read from this copy because the bands overwrite the nodes meanwhile. Each
    // band writes only its own red planes.
    lut_rgba_variable const source(*this);
    int const n = int(edge_length);
    // Reaches every offset with a weight above zero, since the weight falls to 0 at distance
    // radius + 1.
    int const R = int(std::ceil(radius));
    auto clamp = [n](int v) { return std::clamp(v, 0, n - 1); };
    threaded_process(QRect(0, 0, n, n), [&](QRect band) {
        for (int r = band.top(); r <= band.bottom(); ++r)
            for (int g = 0; g < n; ++g)
                for (int b = 0; b < n; ++b) {
                    float s0 = 0.f, s1 = 0.f, s2 = 0.f, sw = 0.f;
                    for (int dr = -R; dr <= R; ++dr)
                        for (int dg = -R; dg <= R; ++dg)
                            for (int db = -R; db <= R; ++db) {
                                int const d2 = dr * dr + dg * dg + db * db;
                                // For radius 1 the centre weighs 2, a face neighbour 1, an edge
                                // neighbour 0.586 and a corner 0.268. The centre's weight is
                                // always positive, so the division by sw is defined.
                                float const w = std::max(radius + 1.f - std::sqrt(float(d2)), 0.f);
                                lut_node const& v = source.node(clamp(r + dr), clamp(g + dg), clamp(b + db));
                                s0 += w * v.c[0];
                                s1 += w * v.c[1];
                                s2 += w * v.c[2];
                                sw += w;
                            }
                    node(r, g, b) = lut_node{{s0 / sw, s1 / sw, s2 / sw, 255.f}};
                }
    }, false, 0);
}

void lut_rgba_variable::blur_fast_int(int radius)
{
    if (radius <= 0 || !usable())
        return;
    int const n = int(edge_length);
    std::vector<float> weights(std::size_t(2 * radius + 1));
    float const norm = float((radius + 1) * (radius + 1));
    // The weights add up to 1, so the passes need no division: radius 2 gives 1/9, 2/9, 3/9, 2/9,
    // 1/9.
    for (int m = -radius; m <= radius; ++m)
        weights[std::size_t(m + radius)] = std::max(float(radius + 1 - std::abs(m)) / norm, 0.f);
    auto clamp = [n](int v) { return std::clamp(v, 0, n - 1); };
    std::vector<lut_node> a(values.size()), b(values.size());
    auto index = [n](int r, int g, int bl) { return (std::size_t(r) * n + std::size_t(g)) * n + std::size_t(bl); };
    // One pass along an axis (0 red, 1 green, 2 blue) from in to out.
    auto pass = [&](std::vector<lut_node> const& in, std::vector<lut_node>& out, int axis) {
        for (int r = 0; r < n; ++r)
            for (int g = 0; g < n; ++g)
                for (int bl = 0; bl < n; ++bl) {
                    lut_node sum;
                    for (int m = -radius; m <= radius; ++m) {
                        int p[3] = {r, g, bl};
                        // Past the border the outermost node is repeated, so the weights still add
                        // up to 1 there.
                        p[axis] = clamp(p[axis] + m);
                        lut_node const& v = in[index(p[0], p[1], p[2])];
                        float const w = weights[std::size_t(m + radius)];
                        for (int c = 0; c < 4; ++c)
                            sum.c[c] += w * v.c[c];
                    }
                    out[index(r, g, bl)] = sum;
                }
    };
    // Each pass needs the complete result of the one before. Two scratch tables are enough, and
    // the final result ends up in a.
    pass(values, a, 0);
    pass(a, b, 1);
    pass(b, a, 2);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = lut_node{{a[i].c[0], a[i].c[1], a[i].c[2], 255.f}};
}

void lut_rgba_variable::blur_fast(float radius, bool always_mix)
{
    if (!(radius > 0.f) || !usable())
        return;
    timer t("lut::blur_fast", timer_options::printed());
    if (!always_mix) {
        long const k = std::lround(radius);
        // 2.05 counts as 2 and gets a single blur. A radius under 0.1 rounds to 0, where
        // blur_fast_int returns at once and the table stays unchanged, alpha included.
        if (std::fabs(radius - float(k)) < 0.1f) {
            blur_fast_int(int(k));
            return;
        }
    }
    // Copied before this table is blurred, as both blurs must start from the same nodes. Radius
    // 2.5 mixes radius 2 and radius 3 half and half; below 1 the narrower one is the unblurred
    // table.
    lut_rgba_variable wider(*this);
    wider.blur_fast_int(int(std::ceil(radius)));
    float const low = std::floor(radius);
    blur_fast_int(int(low));
    float const f = radius - low;
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = mix(values[i], wider.values[i], f);
}

void lut_rgba_variable::deviation(lut_rgba_variable const& other, float& mean, float& max, bool ignore_alpha) const
{
    if (edge_length != other.edge_length || values.size() != other.values.size()) {
        mean = 1.f;
        max = 1.f;
        return;
    }
    std::uint32_t const N = std::uint32_t(values.size() * 4);
    double sum = 0.0;
    max = 0.f;
    for (std::size_t i = 0; i < values.size(); ++i)
        for (int c = 0; c < 4; ++c) {
            if (ignore_alpha && c == 3)
                continue;
            float const d = std::fabs(values[i].c[c] - other.values[i].c[c]);
            max = std::max(max, d);
            sum += d;
        }
    // Matches the channels summed above: a 2-point table has 8 nodes and N = 32, so 24 values
    // count without alpha. Two empty tables give a mean of 0 instead of a division by zero.
    std::uint32_t const count = ignore_alpha ? std::uint32_t(3ull * N / 4) : N;
    mean = count ? float(sum / double(count)) : 0.f;
}

} // namespace tl
