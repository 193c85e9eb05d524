// The fast PNG codec against libpng (zlib level 1) on the same synthetic
// photographs, 24-bit and 32-bit; prints time and size ratios at the end.

#include "ratio_reporter.h"
#include "tl/files/fpng.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kWidth = 1920, kHeight = 1080;

const std::vector<uint8_t>& photo(uint32_t channels)
{
    static std::map<uint32_t, std::vector<uint8_t>> cache;
    std::vector<uint8_t>& px = cache[channels];
    if (px.empty())
    {
        std::mt19937 rng(42);
        px.resize(static_cast<size_t>(kWidth) * kHeight * channels);
        for (uint32_t y = 0; y < kHeight; ++y)
            for (uint32_t x = 0; x < kWidth; ++x)
            {
                uint8_t* p = &px[(static_cast<size_t>(y) * kWidth + x) * channels];
                const bool sky = y < kHeight / 3;
                for (uint32_t c = 0; c < 3; ++c)
                {
                    double v = sky ? 150 + c * 30 - y * 0.1
                                   : 110 + 60 * std::sin(x * 0.013 + c) * std::cos(y * 0.021) + 20 * std::sin(x * 0.2);
                    v += static_cast<double>(rng() % 7) - 3;
                    p[c] = static_cast<uint8_t>(std::max(0.0, std::min(255.0, v)));
                }
                if (channels == 4)
                    p[3] = x < kWidth / 4 ? static_cast<uint8_t>(x & 0xFF) : 255;
            }
    }
    return px;
}

std::map<std::string, size_t> g_sizes;

void libpng_write(png_structp png, png_bytep data, png_size_t n)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

void libpng_flush(png_structp) {}

std::vector<uint8_t> libpng_encode(const std::vector<uint8_t>& px, uint32_t channels)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, libpng_write, libpng_flush);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, kWidth, kHeight, 8, channels == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (uint32_t y = 0; y < kHeight; ++y)
        png_write_row(png, const_cast<png_bytep>(&px[static_cast<size_t>(y) * kWidth * channels]));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

struct read_state
{
    const std::vector<uint8_t>* data;
    size_t pos;
};

void libpng_read(png_structp png, png_bytep dst, png_size_t n)
{
    auto* s = static_cast<read_state*>(png_get_io_ptr(png));
    if (s->pos + n > s->data->size())
        png_error(png, "short read");
    std::memcpy(dst, s->data->data() + s->pos, n);
    s->pos += n;
}

bool libpng_decode(const std::vector<uint8_t>& file, std::vector<uint8_t>& out)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    read_state s{&file, 0};
    png_set_read_fn(png, &s, libpng_read);
    png_read_info(png, info);
    const size_t rowbytes = png_get_rowbytes(png, info);
    const uint32_t h = png_get_image_height(png, info);
    out.resize(rowbytes * h);
    for (uint32_t y = 0; y < h; ++y)
        png_read_row(png, &out[y * rowbytes], nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

void BM_fpng_encode(benchmark::State& state)
{
    const uint32_t ch = static_cast<uint32_t>(state.range(0));
    const std::vector<uint8_t>& px = photo(ch);
    std::vector<uint8_t> out;
    for (auto _ : state)
    {
        fpng::fpng_encode_image_to_memory(px.data(), kWidth, kHeight, ch, out, 0);
        benchmark::DoNotOptimize(out.data());
    }
    g_sizes["fpng_" + std::to_string(ch)] = out.size();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * px.size());
}

void BM_libpng_encode(benchmark::State& state)
{
    const uint32_t ch = static_cast<uint32_t>(state.range(0));
    const std::vector<uint8_t>& px = photo(ch);
    std::vector<uint8_t> out;
    for (auto _ : state)
    {
        out = libpng_encode(px, ch);
        benchmark::DoNotOptimize(out.data());
    }
    g_sizes["libpng_" + std::to_string(ch)] = out.size();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * px.size());
}

void BM_fpng_decode(benchmark::State& state)
{
    const uint32_t ch = static_cast<uint32_t>(state.range(0));
    const std::vector<uint8_t>& px = photo(ch);
    std::vector<uint8_t> file, out;
    fpng::fpng_encode_image_to_memory(px.data(), kWidth, kHeight, ch, file, 0);
    uint32_t w, h, c;
    for (auto _ : state)
    {
        if (fpng::fpng_decode_memory(file.data(), static_cast<uint32_t>(file.size()), out, w, h, c, ch) != 0)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(out.data());
    }
    if (out != px)
        state.SkipWithError("decoded pixels differ");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * px.size());
}

void BM_libpng_decode(benchmark::State& state)
{
    const uint32_t ch = static_cast<uint32_t>(state.range(0));
    const std::vector<uint8_t>& px = photo(ch);
    const std::vector<uint8_t> file = libpng_encode(px, ch);
    std::vector<uint8_t> out;
    for (auto _ : state)
    {
        if (!libpng_decode(file, out))
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * px.size());
}

BENCHMARK(BM_fpng_encode)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_libpng_encode)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_fpng_decode)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_libpng_decode)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%ux%u synthetic photograph, libpng at zlib level 1\n", kWidth, kHeight);
    for (int ch : {3, 4})
    {
        const std::string a = "/" + std::to_string(ch);
        auto t = [&](const char* name) { return reporter.seconds[std::string(name) + a]; };
        const double sf = static_cast<double>(g_sizes["fpng_" + std::to_string(ch)]);
        const double sl = static_cast<double>(g_sizes["libpng_" + std::to_string(ch)]);
        if (t("BM_fpng_encode") > 0 && t("BM_libpng_encode") > 0)
            std::printf("%d-bit encode: libpng time / fpng time = %.2f, fpng size / libpng size = %.3f\n", ch * 8,
                        t("BM_libpng_encode") / t("BM_fpng_encode"), sl > 0 ? sf / sl : 0.0);
        if (t("BM_fpng_decode") > 0 && t("BM_libpng_decode") > 0)
            std::printf("%d-bit decode: libpng time / fpng time = %.2f\n", ch * 8,
                        t("BM_libpng_decode") / t("BM_fpng_decode"));
    }
    benchmark::Shutdown();
    return 0;
}
