// Image bytes: the fast PNG decoder and the containers it fills, and the
// general codec.
#include "fuzz_targets.h"

#include "tl/files/fpng.h"
#include "tl/image/image_unified.h"

#include <QByteArray>

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace vireo_fuzz {

namespace {

std::uint32_t be32(const std::uint8_t* p)
{
    // Each byte is widened before its shift, since 0x80 shifted by 24 does not fit the int it
    // would otherwise become.
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// Picks the neighbour closest to a + b - c, with ties going to a, then b. For a = 10, b = 20, c =
// 15 the estimate is 15, the distances are 5, 5 and 0, and c wins. The sums need int because the
// estimate can fall below 0 or pass 255.
std::uint8_t paeth(int a, int b, int c)
{
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return std::uint8_t(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// The pixels zlib and the PNG filters give for the file's one IDAT, in
// desired channels; false when zlib or the filters refuse them.
bool reference_decode(const std::uint8_t* data, std::size_t size, std::uint32_t w, std::uint32_t h,
                      std::uint32_t channels, std::uint32_t desired, std::vector<std::uint8_t>& out)
{
    // The first chunk after IHDR starts here: 8 bytes of signature plus 25 for IHDR (length 4,
    // type 4, data 13, CRC 4).
    std::size_t ofs = 33;
    const std::uint8_t* idat = nullptr;
    std::uint32_t idat_len = 0;
    while (ofs + 12 <= size) {
        const std::uint32_t len = be32(data + ofs);
        // The loop condition keeps ofs + 12 within size, so this subtraction cannot wrap, and a
        // length that runs past the end is refused before it is used.
        if (len > size - ofs - 12)
            return false;
        if (std::memcmp(data + ofs + 4, "IDAT", 4) == 0) {
            idat = data + ofs + 8;
            idat_len = len;
            break;
        }
        ofs += std::size_t(len) + 12;
    }
    // The zlib wrapper takes 6 bytes, a 2-byte header and the 4-byte Adler-32. Anything shorter
    // would make avail_in wrap below.
    if (!idat || idat_len < 6)
        return false;
    // Each row starts with its filter byte: a 3 x 2 RGB image has rows of 10 bytes and 20 bytes in
    // all.
    const std::size_t row = 1 + std::size_t(w) * channels;
    std::vector<std::uint8_t> filtered(row * h);
    z_stream z{};
    // Raw inflate: the Adler-32 is not the decoder's to check.
    if (inflateInit2(&z, -15) != Z_OK)
        return false;
    z.next_in = const_cast<Bytef*>(idat + 2);
    z.avail_in = idat_len - 6;
    z.next_out = filtered.data();
    z.avail_out = uInt(filtered.size());
    const int status = inflate(&z, Z_FINISH);
    // The stream must end exactly where the IDAT data does and fill every row; a short, long or
    // padded stream is refused.
    const bool whole = status == Z_STREAM_END && z.avail_in == 0 && z.avail_out == 0;
    inflateEnd(&z);
    if (!whole)
        return false;
    // PNG filters take the row above the first one as zeros.
    std::vector<std::uint8_t> prev(row - 1, 0), cur(row - 1);
    out.assign(std::size_t(w) * h * desired, 0);
    for (std::uint32_t y = 0; y < h; ++y) {
        const std::uint8_t* f = filtered.data() + y * row;
        for (std::size_t i = 0; i < row - 1; ++i) {
            // a is the same channel one pixel to the left, b the byte above and c the one above a;
            // left of the first pixel counts as 0.
            const int a = i >= channels ? cur[i - channels] : 0, b = prev[i], c = i >= channels ? prev[i - channels] : 0;
            const std::uint8_t x = f[1 + i];
            switch (f[0]) {
            case 0: cur[i] = x; break;
            case 1: cur[i] = std::uint8_t(x + a); break;
            case 2: cur[i] = std::uint8_t(x + b); break;
            // The sum is an int, so 200 and 100 average to 150 instead of wrapping first.
            case 3: cur[i] = std::uint8_t(x + (a + b) / 2); break;
            case 4: cur[i] = std::uint8_t(x + paeth(a, b, c)); break;
            default: return false;
            }
        }
        for (std::uint32_t x = 0; x < w; ++x) {
            std::uint8_t* o = out.data() + (std::size_t(y) * w + x) * desired;
            const std::uint8_t* p = cur.data() + std::size_t(x) * channels;
            o[0] = p[0], o[1] = p[1], o[2] = p[2];
            if (desired == 4)
                o[3] = channels == 4 ? p[3] : 255;
        }
        prev.swap(cur);
    }
    return true;
}

template<typename Container>
std::string load_container(const tl::memory_plain<char>& block, const char* name)
{
    Container c;
    if (!c.load_from_memory_fpng(block) && (c.width() != 0 || c.height() != 0))
        return std::string(name) + ": a refused file left a sized container";
    return {};
}

} // namespace

std::string fpng_decode(const std::uint8_t* data, std::size_t size)
{
    if (size > 0xFFFFFFFFu)
        return {};
    for (std::uint32_t desired : {3u, 4u}) {
        std::vector<std::uint8_t> out;
        std::uint32_t w = 0, h = 0, channels = 0;
        // A refusal is no fault here: the check runs one way, and only what the fast decoder
        // accepts must match the reference.
        if (fpng::fpng_decode_memory(data, std::uint32_t(size), out, w, h, channels, desired) != fpng::FPNG_DECODE_SUCCESS)
            continue;
        std::vector<std::uint8_t> expected;
        if (!reference_decode(data, size, w, h, channels, desired, expected))
            return "decoded a stream zlib refuses";
        if (expected != out)
            return "decoded pixels differ from zlib's";
    }
    // The containers hold copies of the bytes, as a caller's block would be.
    tl::memory_plain<char> block;
    // At least one byte is requested, because malloc(0) may return null. The first container to
    // fail skips the rest, but every path still reaches the free below.
    block.data = static_cast<char*>(std::malloc(size ? size : 1));
    block.size = std::int64_t(size);
    if (size)
        std::memcpy(block.data, data, size);
    std::string error = load_container<tl::image_simple_1>(block, "simple 1");
    if (error.empty())
        error = load_container<tl::image_simple_3>(block, "simple 3");
    if (error.empty())
        error = load_container<tl::image_simple_4>(block, "simple 4");
    if (error.empty())
        error = load_container<tl::image_unified<tl::image_freeimage>>(block, "freeimage");
    if (error.empty())
        error = load_container<tl::image_unified<tl::image_crossbreed>>(block, "crossbreed");
    std::free(block.data);
    return error;
}

std::string image_codec(const std::uint8_t* data, std::size_t size)
{
    tl::image_unified<tl::image_freeimage> image;
    image.loadFromData(QByteArray(reinterpret_cast<const char*>(data), int(size)), {});
    // No bitmap is the normal outcome for bytes that are not an image; only a bitmap without a
    // size is reported.
    if (image.bitmap && (image.width() <= 0 || image.height() <= 0))
        return "a decoded image without pixels";
    return {};
}

} // namespace vireo_fuzz
