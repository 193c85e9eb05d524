#pragma once

// A three-dimensional colour look-up table: n grid points per axis, each a
// four-channel colour (c0 blue, c1 green, c2 red, c3 alpha), looked up by
// trilinear interpolation. Node (r, g, b) is values[(r n + g) n + b].

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tl {

struct alignas(16) lut_node
{
    float c[4] = {0.f, 0.f, 0.f, 0.f};

    float& operator[](int i) { return c[i]; }
    float operator[](int i) const { return c[i]; }
    bool operator==(lut_node const& o) const
    {
        return c[0] == o.c[0] && c[1] == o.c[1] && c[2] == o.c[2] && c[3] == o.c[3];
    }
    bool operator!=(lut_node const& o) const { return !(*this == o); }
};

// The packed full-resolution table of a 256-point table: one 32-bit entry
// per node, bytes B, G, R, A, 16-byte aligned (readable as a 4096 x 4096
// ARGB image). Copies are deep.
class lut_packed_table
{
public:
    lut_packed_table() = default;
    lut_packed_table(lut_packed_table const& other);
    lut_packed_table& operator=(lut_packed_table const& other);
    lut_packed_table(lut_packed_table&& other) noexcept;
    lut_packed_table& operator=(lut_packed_table&& other) noexcept;
    ~lut_packed_table();

    // A fresh block of count entries (contents not set); the old one is freed.
    void allocate(std::size_t count);
    std::uint32_t* data() const { return data_; }
    std::size_t count() const { return count_; }

private:
    void release();

    void* raw_ = nullptr;
    std::uint32_t* data_ = nullptr;
    std::size_t count_ = 0;
};

class lut_rgba_variable
{
public:
    // n grid points per axis, every node zero; no packed table, empty title.
    explicit lut_rgba_variable(std::uint32_t edge = 32);

    std::uint32_t edge_length = 0;
    std::vector<lut_node> values;
    lut_packed_table values_full;
    std::string title;

    // The node of grid point (r, g, b).
    lut_node& node(int r, int g, int b);
    lut_node const& node(int r, int g, int b) const;
    // True when the table holds n^3 nodes with n >= 2, which the samplers and
    // blurs need; other tables sample as zero and do not blur.
    bool usable() const;

    // Trilinear sample at r, g, b in 0..1 (not clamped: beyond 1 extrapolates).
    lut_node value_at(float r, float g, float b) const;
    // Samples at a point of a 17- or 256-point grid (indices clamped into it);
    // a table of that size returns its node unchanged.
    lut_node value_at_17_grid(int r, int g, int b) const;
    lut_node value_at_256_grid(int r, int g, int b) const;

    // Spherical tent blur in bands on the worker pool; c3 of every node 255.
    void blur(float radius);
    // Separable tent blur; fractional radii mix the two neighbouring integer
    // blurs (always_mix: even when the radius is near a whole number).
    void blur_fast(float radius, bool always_mix);
    void blur_fast_int(int radius);

    // Mean and largest absolute channel difference (1 and 1 for tables of
    // different sizes).
    void deviation(lut_rgba_variable const& other, float& mean, float& max, bool ignore_alpha) const;

    // Files (lut_rgba_variable_files.cpp). The writers report whether the file
    // was written; save_as_cube takes 17 or 32 points and returns false for
    // other sizes.
    bool save_as_tllut(QString const& path, QString const& name, QString const& program_name,
                       QString const& author_name) const;
    void load_tllut(QString const& path);
    bool save_as_cube(QString const& path, unsigned size, std::string const& generator, QString const& author) const;
    bool save_as_icc(QString const& path, std::string const& unused_a = {}, QString const& unused_b = {},
                     std::string const& unused_c = {}) const;

private:
    lut_node interpolate(std::array<int, 3> base, std::array<float, 3> t) const;
    // Sample at a point of a grid of last + 1 points per axis.
    lut_node value_at_grid(int r, int g, int b, int last) const;
};

} // namespace tl
