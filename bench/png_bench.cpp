// The fast PNG codec against libpng and libspng (zlib level 1, Up filter,
// like ours) on a 4000x3000 synthetic photograph (24 and 32 bits) and a
// screenshot-like picture with flat areas. Every decoder reads the same file,
// the one our encoder wrote. Prints ours / peer time and size ratios.

#include "ratio_reporter.h"
#include "tl/files/fpng.h"

#include <benchmark/benchmark.h>
#include <png.h>
#include <spng.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// Each encoder and picture uses this size: 36,000,000 bytes of pixels at 3 channels, 48,000,000 at
// 4.
constexpr uint32_t kWidth = 4000, kHeight = 3000;

// The values 0, 1 and 2 serve as benchmark arguments, as indices into kind_names and as part of
// the g_sizes keys, so the order here and in kind_names must agree.
enum kind
{
    photo_24,
    photo_32,
    screen_32,
};
char const* const kind_names[] = {"photo, 24-bit", "photo, 32-bit", "screenshot-like, 32-bit"};
uint32_t channels_of(int k) { return k == photo_24 ? 3 : 4; }

// The top third is a vertical gradient, the rest is built from sine waves, and noise is added to
// every colour sample. The generator is drawn three times per pixel whatever the channel count, so
// the 24-bit and 32-bit photos have identical colours.
std::vector<uint8_t> make_photo(uint32_t channels)
{
    std::vector<uint8_t> px(size_t(kWidth) * kHeight * channels);
    std::mt19937 rng(42);
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x)
        {
            uint8_t* p = &px[(size_t(y) * kWidth + x) * channels];
            const bool sky = y < kHeight / 3;
            for (uint32_t c = 0; c < 3; ++c)
            {
                // In the sky, channel 2 starts at 150 + 60 = 210 in row 0 and falls to about 160
                // by row 999. Adding c inside the sine shifts the pattern between channels, so the
                // ground is not grey.
                double v = sky ? 150 + c * 30 - y * 0.05
                               : 110 + 60 * std::sin(x * 0.007 + c) * std::cos(y * 0.011) + 20 * std::sin(x * 0.1);
                // Whole-number noise from -3 to 3, which keeps neighbouring pixels from being
                // exactly predictable.
                v += double(rng() % 7) - 3;
                // Clamped before the cast, since converting a double outside the range of uint8_t
                // is undefined.
                p[c] = uint8_t(std::max(0.0, std::min(255.0, v)));
            }
            // Alpha varies in the left quarter, repeating every 256 columns (x = 300 gives 44),
            // and is 255 elsewhere.
            if (channels == 4)
                p[3] = x < kWidth / 4 ? uint8_t(x & 0xFF) : 255;
        }
    return px;
}

// Flat panels, lines of "text", a gradient bar and a photo inset: runs of
// equal pixels dominate, as on a screen.
std::vector<uint8_t> make_screen()
{
    std::vector<uint8_t> px(size_t(kWidth) * kHeight * 4);
    std::vector<uint8_t> const inset = make_photo(4);
    std::mt19937 rng(5);
    // Does no bounds check, so callers must keep x and y inside the picture. memcpy writes the
    // value in the machine's byte order; on a little-endian machine the top byte lands in the
    // alpha position.
    auto put = [&](uint32_t x, uint32_t y, uint32_t rgba) { std::memcpy(&px[(size_t(y) * kWidth + x) * 4], &rgba, 4); };
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x)
        {
            // The tests below run in order and the first match wins, so the side panel covers the
            // full height and the toolbar and gradient bar start at x = 600. In the bar, x = 2000
            // gives 2000 * 255 / 4000 = 127, repeated in three channels.
            uint32_t c = 0xfff0f0f0u;  // window background
            if (x < 600)
                c = 0xff2b2b2bu;  // side panel
            else if (y < 80)
                c = 0xff3c3f41u;  // toolbar
            else if (y > kHeight - 40)
                c = 0xff000000u | (x * 255 / kWidth) * 0x010101u;  // gradient bar
            put(x, y, c);
        }
    // Text: short dark glyph-like strokes on text lines.
    for (uint32_t line = 120; line + 14 < kHeight - 60; line += 22)
        for (uint32_t x = 620; x < 2400; x += 7 + rng() % 4)
            for (uint32_t y = line; y < line + 12; ++y)
                if (rng() % 3)
                    for (uint32_t k = 0; k < 1 + rng() % 3; ++k)
                        put(x + k, y, 0xff202020u + (rng() % 40) * 0x010101u);
    // A photograph shown in the window.
    for (uint32_t y = 200; y < 1800; ++y)
        std::memcpy(&px[(size_t(y) * kWidth + 2500) * 4], &inset[(size_t(y) * kWidth + 2500) * 4], 1400 * 4);
    return px;
}

const std::vector<uint8_t>& picture(int k)
{
    // An empty vector marks a picture not yet made. References into a std::map stay valid when
    // other keys are inserted, so callers may keep the result while further pictures are built.
    static std::map<int, std::vector<uint8_t>> cache;
    std::vector<uint8_t>& px = cache[k];
    if (px.empty())
        px = k == screen_32 ? make_screen() : make_photo(channels_of(k));
    return px;
}

// Encodes a picture on first request and keeps the file. The decoders read it, and BM_fpng_encode
// compares its own output with it.
const std::vector<uint8_t>& fpng_file(int k)
{
    static std::map<int, std::vector<uint8_t>> cache;
    std::vector<uint8_t>& f = cache[k];
    if (f.empty())
        fpng::fpng_encode_image_to_memory(picture(k).data(), kWidth, kHeight, channels_of(k), f, 0);
    return f;
}

// File sizes in bytes under keys such as fpng/0 or libspng/2, stored by the encode benchmarks and
// read by main after the run. A benchmark that was filtered out leaves no entry, and operator[]
// then yields 0.
std::map<std::string, size_t> g_sizes;

// libpng hands over the file in pieces, which are appended in order to the vector registered with
// png_set_write_fn.
void libpng_write(png_structp png, png_bytep data, png_size_t n)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

// There is nothing to flush for a vector. An empty function is passed because, given null, libpng
// falls back to its default flush, which expects a FILE*.
void libpng_flush(png_structp) {}

void libpng_encode(const std::vector<uint8_t>& px, uint32_t channels, std::vector<uint8_t>& out)
{
    out.clear();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // With no error handler given, a libpng error jumps back here with a non-zero value. The
    // cleared output is how peer_encode learns of the failure.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        out.clear();
        return;
    }
    png_set_write_fn(png, &out, libpng_write, libpng_flush);
    png_set_compression_level(png, 1);
    // Applies one filter to every row, so libpng does not choose among filters row by row.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_IHDR(png, info, kWidth, kHeight, 8, channels == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (uint32_t y = 0; y < kHeight; ++y)
        png_write_row(png, const_cast<png_bytep>(&px[size_t(y) * kWidth * channels]));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
}

void spng_encode(const std::vector<uint8_t>& px, uint32_t channels, std::vector<uint8_t>& out)
{
    out.clear();
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    // Has to be set before encoding, so that the file is gathered in memory for
    // spng_get_png_buffer.
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_set_option(ctx, SPNG_IMG_COMPRESSION_LEVEL, 1);
    spng_set_option(ctx, SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_UP);
    spng_ihdr ihdr{};
    ihdr.width = kWidth;
    ihdr.height = kHeight;
    ihdr.bit_depth = 8;
    ihdr.color_type = channels == 3 ? SPNG_COLOR_TYPE_TRUECOLOR : SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    spng_set_ihdr(ctx, &ihdr);
    // Zero means success. SPNG_FMT_PNG says the pixels already have the layout described by the
    // header, and SPNG_ENCODE_FINALIZE completes the file with its end marker.
    if (spng_encode_image(ctx, px.data(), px.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) == 0)
    {
        size_t len = 0;
        int error = 0;
        // Ownership of the buffer passes to the caller, so it is copied into out and then released
        // with free; freeing a null pointer does nothing.
        void* buf = spng_get_png_buffer(ctx, &len, &error);
        if (buf)
            out.assign(static_cast<uint8_t*>(buf), static_cast<uint8_t*>(buf) + len);
        std::free(buf);
    }
    spng_ctx_free(ctx);
}

// The reading position in a file held in memory. It points to the file without owning it, so the
// vector must outlive the decode.
struct read_state
{
    const std::vector<uint8_t>* data;
    size_t pos;
};

void libpng_read(png_structp png, png_bytep dst, png_size_t n)
{
    auto* s = static_cast<read_state*>(png_get_io_ptr(png));
    // png_error does not return: it jumps to the setjmp in libpng_decode, so a truncated file ends
    // in a false result instead of a read past the end.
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
    // libpng keeps a pointer to this object, so it must stay alive through png_read_end.
    read_state s{&file, 0};
    png_set_read_fn(png, &s, libpng_read);
    png_read_info(png, info);
    // Known only after png_read_info. For the 24-bit photo it is 4000 * 3 = 12,000 bytes. No
    // conversions are requested, so rows arrive in the file's own channel layout.
    const size_t rowbytes = png_get_rowbytes(png, info);
    const uint32_t h = png_get_image_height(png, info);
    // When out already has this size, as in later iterations, resizing allocates nothing.
    out.resize(rowbytes * h);
    for (uint32_t y = 0; y < h; ++y)
        png_read_row(png, &out[y * rowbytes], nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// The output format follows the requested channel count, so the result can be compared directly
// with picture(). A failed step skips those after it, and the context is freed in either case.
bool spng_decode(const std::vector<uint8_t>& file, uint32_t channels, std::vector<uint8_t>& out)
{
    spng_ctx* ctx = spng_ctx_new(0);
    const int fmt = channels == 3 ? SPNG_FMT_RGB8 : SPNG_FMT_RGBA8;
    size_t len = 0;
    bool ok = spng_set_png_buffer(ctx, file.data(), file.size()) == 0 && spng_decoded_image_size(ctx, fmt, &len) == 0;
    if (ok)
    {
        out.resize(len);
        ok = spng_decode_image(ctx, out.data(), len, fmt, 0) == 0;
    }
    spng_ctx_free(ctx);
    return ok;
}

// range(0): the picture.
void BM_fpng_encode(benchmark::State& state)
{
    const int k = int(state.range(0));
    const std::vector<uint8_t>& px = picture(k);
    std::vector<uint8_t> out;
    // An untimed call, so the loop starts with an output vector that has already been through one
    // encode.
    fpng::fpng_encode_image_to_memory(px.data(), kWidth, kHeight, channels_of(k), out, 0);
    for (auto _ : state)
    {
        fpng::fpng_encode_image_to_memory(px.data(), kWidth, kHeight, channels_of(k), out, 0);
        benchmark::DoNotOptimize(out.data());
    }
    // The cached file came from a separate call with the same arguments, so a difference means the
    // encoder's output is not repeatable.
    if (out != fpng_file(k))
        state.SkipWithError("output changed between calls");
    g_sizes["fpng/" + std::to_string(k)] = out.size();
}

// Shared body for the two peer encoders. The name becomes part of the g_sizes key and must be
// spelled as in main's peer list, libpng or libspng.
void peer_encode(benchmark::State& state, const char* name,
                 void (*Encode)(const std::vector<uint8_t>&, uint32_t, std::vector<uint8_t>&))
{
    const int k = int(state.range(0));
    const std::vector<uint8_t>& px = picture(k);
    std::vector<uint8_t> out;
    Encode(px, channels_of(k), out);
    for (auto _ : state)
    {
        Encode(px, channels_of(k), out);
        benchmark::DoNotOptimize(out.data());
    }
    // Both peer encoders leave the vector empty on failure, so its size doubles as the error
    // signal.
    if (out.empty())
        state.SkipWithError("encode failed");
    g_sizes[std::string(name) + "/" + std::to_string(k)] = out.size();
}

void BM_libpng_encode(benchmark::State& state) { peer_encode(state, "libpng", libpng_encode); }
void BM_libspng_encode(benchmark::State& state) { peer_encode(state, "libspng", spng_encode); }

void BM_fpng_decode(benchmark::State& state)
{
    const int k = int(state.range(0));
    const std::vector<uint8_t>& file = fpng_file(k);
    std::vector<uint8_t> out;
    uint32_t w, h, c;
    for (auto _ : state)
    {
        if (fpng::fpng_decode_memory(file.data(), uint32_t(file.size()), out, w, h, c, channels_of(k)) != 0)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(out.data());
    }
    // Compared after the loop, so checking up to 48,000,000 bytes is not timed; it covers the last
    // decode.
    if (out != picture(k))
        state.SkipWithError("decoded pixels differ");
}

// A peer decoding our file: the same pixels must come out.
void peer_decode(benchmark::State& state, bool (*decode)(const std::vector<uint8_t>&, uint32_t, std::vector<uint8_t>&))
{
    const int k = int(state.range(0));
    const std::vector<uint8_t>& file = fpng_file(k);
    std::vector<uint8_t> out;
    for (auto _ : state)
    {
        if (!decode(file, channels_of(k), out))
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(out.data());
    }
    if (out != picture(k))
        state.SkipWithError("decoded pixels differ");
}

void BM_libpng_decode(benchmark::State& state)
{
    // Drops the channel count, which libpng_decode does not take. The lambda captures nothing, so
    // it converts to the plain function pointer peer_decode expects.
    peer_decode(state, [](const std::vector<uint8_t>& file, uint32_t, std::vector<uint8_t>& out) {
        return libpng_decode(file, out);
    });
}
void BM_spng_decode(benchmark::State& state) { peer_decode(state, spng_decode); }

// Gives every benchmark the same three arguments and the /real_time name ending that main relies
// on.
void each_picture(benchmark::internal::Benchmark* b)
{
    b->Arg(photo_24)->Arg(photo_32)->Arg(screen_32)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_fpng_encode)->Apply(each_picture);
BENCHMARK(BM_libpng_encode)->Apply(each_picture);
BENCHMARK(BM_libspng_encode)->Apply(each_picture);
BENCHMARK(BM_fpng_decode)->Apply(each_picture);
BENCHMARK(BM_libpng_decode)->Apply(each_picture);
BENCHMARK(BM_spng_decode)->Apply(each_picture);

} // namespace

int main(int argc, char** argv)
{
    // Creates all pictures and encoded files up front, so no benchmark has to generate its input.
    for (int k : {photo_24, photo_32, screen_32})
        fpng_file(k);
    initialize_interleaved(argc, argv);
    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%ux%u pictures, every side on 1 thread; peers at zlib level 1 with the Up filter.\n"
                "Time ratio ours / peer, median of the repetitions (below 1.0: ours is faster); size ratio ours / peer\n",
                kWidth, kHeight);
    for (int k : {photo_24, photo_32, screen_32})
    {
        // For the 32-bit photo this is /1/real_time, giving names such as
        // BM_fpng_encode/1/real_time.
        const std::string a = "/" + std::to_string(k) + "/real_time";
        // Each string is used three ways: as a printed label, inside the BM_..._encode name and as
        // the g_sizes key.
        for (const char* peer : {"libpng", "libspng"})
        {
            const double ours = double(g_sizes["fpng/" + std::to_string(k)]);
            const double theirs = double(g_sizes[std::string(peer) + "/" + std::to_string(k)]);
            reporter.print(std::string("encode ") + kind_names[k], "BM_fpng_encode" + a, std::string(peer) + " level 1",
                           "BM_" + std::string(peer) + "_encode" + a);
            // Prints 0 when the peer has no recorded size, which avoids dividing by zero.
            std::printf("  %-58s vs %-34s %6.3f\n", (std::string("  file size ") + kind_names[k]).c_str(),
                        (std::string(peer) + " level 1").c_str(), theirs > 0 ? ours / theirs : 0.0);
        }
        reporter.print(std::string("decode ") + kind_names[k] + ", our file", "BM_fpng_decode" + a, "libpng",
                       "BM_libpng_decode" + a);
        // The decode names are written out because this one is BM_spng_decode, while its encoder
        // is BM_libspng_encode; building both from the peer string would miss it.
        reporter.print(std::string("decode ") + kind_names[k] + ", our file", "BM_fpng_decode" + a, "libspng",
                       "BM_spng_decode" + a);
    }
    benchmark::Shutdown();
    return 0;
}
