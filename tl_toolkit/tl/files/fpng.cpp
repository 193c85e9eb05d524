// PNG chunk writing and the public entry points of the encoder.

#include "tl/files/fpng.h"
#include "tl/files/fpng_internal.h"
#include "tl/core/simd_availability.h"

#include <QFile>
#include <QSaveFile>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace fpng {

using namespace detail;

void fpng_init() {}

bool fpng_cpu_supports_sse41()
{
    return false;
}

// Passing the last result as previous continues a checksum over split data. Null data leaves it as
// it was, so a null piece does not disturb a running value.
uint32_t fpng_crc32(const void* data, uint64_t length, uint32_t previous)
{
    if (!data)
        return previous;
    if (crc32_pclmul_available())
        return crc32_pclmul(previous, static_cast<const uint8_t*>(data), static_cast<size_t>(length));
    return static_cast<uint32_t>(crc32_z(previous, static_cast<const Bytef*>(data), static_cast<z_size_t>(length)));
}

// Unlike fpng_crc32, null data gives 1, the Adler-32 start value, and drops previous.
uint32_t fpng_adler32(const void* data, uint64_t length, uint32_t previous)
{
    if (!data)
        return 1;
    // Looked up on the first call and kept, so later calls pay only for a branch.
    static const bool avx2 = tl::simd_availability::instance().avx2;
    if (avx2)
        return adler32_avx2(previous, static_cast<const uint8_t*>(data), static_cast<size_t>(length));
    return static_cast<uint32_t>(adler32_z(previous, static_cast<const Bytef*>(data), static_cast<z_size_t>(length)));
}

namespace {

// PNG integers are stored most significant byte first: 13 is appended as 0, 0, 0, 13.
void put_be32(std::vector<uint8_t>& v, uint32_t x)
{
    v.push_back(static_cast<uint8_t>(x >> 24));
    v.push_back(static_cast<uint8_t>(x >> 16));
    v.push_back(static_cast<uint8_t>(x >> 8));
    v.push_back(static_cast<uint8_t>(x));
}

// Appends length, type, data and CRC. The length counts the data alone, while the CRC covers type
// and data, hence start is taken after the length and size + 4 bytes are summed.
void put_chunk(std::vector<uint8_t>& v, const char* type, const uint8_t* data, uint32_t size)
{
    put_be32(v, size);
    const size_t start = v.size();
    v.insert(v.end(), type, type + 4);
    v.insert(v.end(), data, data + size);
    put_be32(v, fpng_crc32(v.data() + start, size + 4));
}

} // namespace

namespace detail {

// Writes the filter byte and then row_length bytes, so dst needs row_length + 1. Any filter but 0
// is computed as Up and reads previous_row, which may be null for filter 0 only. Differences wrap
// modulo 256: 3 - 5 is stored as 254.
void apply_filter(uint32_t filter, uint32_t width, uint32_t channels, uint32_t row_length, const uint8_t* row,
                  const uint8_t* previous_row, uint8_t* dst)
{
    (void)width;
    (void)channels;
    dst[0] = static_cast<uint8_t>(filter);
    if (filter == 0)
        std::memcpy(dst + 1, row, row_length);
    else
        for (uint32_t i = 0; i < row_length; ++i)
            dst[1 + i] = static_cast<uint8_t>(row[i] - previous_row[i]);
}

#ifdef TL_NO_X86_KERNELS
// Without the x86 kernel files (other processors) the plain kernels serve.
uint32_t adler32_avx2(uint32_t adler, const uint8_t* p, size_t n)
{
    // Has the name and signature of the AVX2 kernel, so fpng_adler32 links and calls it unchanged.
    return static_cast<uint32_t>(adler32_z(adler, p, static_cast<z_size_t>(n)));
}
#endif

} // namespace detail

bool fpng_encode_image_to_memory(const void* pixels, uint32_t width, uint32_t height, uint32_t channels,
                                 std::vector<uint8_t>& out, uint32_t flags, const std::vector<uint8_t>& icc)
{
    // The product is taken in 64 bits, since two sides within the limit can still multiply past 32
    // bits.
    if (!pixels || (channels != 3 && channels != 4) || width < 1 || height < 1 || width > FPNG_MAX_SUPPORTED_DIM ||
        height > FPNG_MAX_SUPPORTED_DIM || static_cast<uint64_t>(width) * height >= (1ull << 32))
        return false;
    const uint64_t row_length = static_cast<uint64_t>(width) * channels;
    // Each row carries one filter byte in front: a 2 x 2 RGB image gives (6 + 1) * 2 = 14 bytes.
    const uint64_t filtered_size64 = (row_length + 1) * height;
    // Sizes stay 32-bit: refuse what cannot be held, stored blocks included.
    if (filtered_size64 + 5 * (filtered_size64 / 65535 + 1) + 1024 + icc.size() > 0xFFFFFFFFull)
        return false;
    const uint32_t filtered_size = static_cast<uint32_t>(filtered_size64);

    std::vector<uint8_t> head;
    static const uint8_t signature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    head.insert(head.end(), signature, signature + 8);
    uint8_t ihdr[13] = {};
    for (int i = 0; i < 4; ++i)
    {
        ihdr[i] = static_cast<uint8_t>(width >> (24 - 8 * i));
        ihdr[4 + i] = static_cast<uint8_t>(height >> (24 - 8 * i));
    }
    // Bit depth 8, then colour type 2 (RGB) or 6 (RGBA). The last three bytes stay 0: deflate, the
    // standard filter set, no interlacing.
    ihdr[8] = 8;
    ihdr[9] = channels == 3 ? 2 : 6;
    put_chunk(head, "IHDR", ihdr, 13);
    // The decoder compares these five bytes one by one and wants the chunk before IDAT, so a
    // change here has to be made there too.
    const uint8_t fdec[5] = {82, 36, 147, 227, 0};
    put_chunk(head, "fdEC", fdec, 5);

    if (!icc.empty())
    {
        // The 18 bytes are the 16 letters of the profile name, its terminating NUL and compression
        // method 0; the zlib stream follows them.
        std::vector<uint8_t> data(18 + icc.size());
        std::memcpy(data.data(), "Embedded Profile", 16);
        data[16] = 0;
        data[17] = 0;
        uLongf dest_len = static_cast<uLongf>(icc.size());
        if (compress2(data.data() + 18, &dest_len, icc.data(), static_cast<uLong>(icc.size()), Z_DEFAULT_COMPRESSION) ==
            Z_OK)
            put_chunk(head, "iCCP", data.data(), static_cast<uint32_t>(18 + dest_len));
    }
    put_be32(head, 0);  // IDAT length, filled in below
    head.insert(head.end(), {'I', 'D', 'A', 'T'});
    // Counts the IDAT length and type as well, so the length field lies at head_len - 8 and the
    // type at head_len - 4.
    const uint32_t head_len = static_cast<uint32_t>(head.size());

    const uint8_t* src = static_cast<const uint8_t*>(pixels);
    // The file is built in a block that is not cleared first: the coders
    // filter row by row and write only what they produce, and only the
    // written part is copied out. Room for the stored fallback, the IDAT
    // checksum and IEND.
    const uint32_t blocks = (filtered_size + 65534) / 65535;
    // Beyond the filtered bytes: 5 per stored block header, 6 for the zlib header and Adler-32, 16
    // for the IDAT CRC and IEND. For 14 filtered bytes that is 14 + 5 + 6 + 16 = 41 after the
    // head. The coders' space, at most filtered_size + 7, fits in as well.
    const size_t room = static_cast<size_t>(head_len) + filtered_size + 5 * blocks + 6 + 16;
    std::unique_ptr<uint8_t[]> file(new uint8_t[room]);
    uint8_t* dst = file.get() + head_len;
    uint32_t zlib_size = 0;
    if (!(flags & FPNG_FORCE_UNCOMPRESSED))
    {
        // The coders' 8-byte stores stay inside the filtered size.
        const uint32_t space = static_cast<uint32_t>((static_cast<size_t>(head_len) + filtered_size + 7) & ~size_t(7)) - head_len;
        if (flags & FPNG_ENCODE_SLOWER)
            zlib_size = channels == 3 ? pixel_deflate_dyn_rle<3>(src, width, height, dst, space)
                                      : pixel_deflate_dyn_rle<4>(src, width, height, dst, space);
        else
            zlib_size = channels == 3 ? pixel_deflate_dyn_rle_one_pass<3>(src, width, height, dst, space)
                                      : pixel_deflate_dyn_rle_one_pass<4>(src, width, height, dst, space);
    }
    if (!zlib_size)
    {
        // Stored blocks of raw rows: for forced output and for data that
        // does not shrink.
        std::vector<uint8_t> filtered(filtered_size);
        // Filter 0 reads no row above, so null is passed even for later rows.
        for (uint32_t y = 0; y < height; ++y)
            apply_filter(0, width, channels, static_cast<uint32_t>(row_length), src + y * row_length, nullptr,
                         filtered.data() + y * (row_length + 1));
        uint32_t o = 0;
        // The two-byte zlib header; the decoder refuses an IDAT that starts with anything else.
        dst[o++] = 0x78;
        dst[o++] = 0x01;
        for (uint32_t pos = 0; pos < filtered_size;)
        {
            const uint32_t n = std::min<uint32_t>(65535, filtered_size - pos);
            // Bit 0 marks the last block and the type bits stay 0 for "stored". 70000 bytes become
            // a block of 65535 with 0 here and one of 4465 with 1.
            dst[o++] = pos + n == filtered_size ? 1 : 0;
            // The length and then its complement, both low byte first, unlike the big-endian PNG
            // fields around them.
            dst[o++] = static_cast<uint8_t>(n);
            dst[o++] = static_cast<uint8_t>(n >> 8);
            dst[o++] = static_cast<uint8_t>(~n);
            dst[o++] = static_cast<uint8_t>(~n >> 8);
            std::memcpy(dst + o, filtered.data() + pos, n);
            o += n;
            pos += n;
        }
        // Adler-32 runs over the filtered bytes, filter bytes included, not over the block
        // headers. It is stored high byte first.
        const uint32_t adler = fpng_adler32(filtered.data(), filtered_size, 1);
        for (int i = 3; i >= 0; --i)
            dst[o++] = static_cast<uint8_t>(adler >> (8 * i));
        zlib_size = o;
    }

    // The length is known only now. It must be patched before head is copied into the file block.
    for (int i = 0; i < 4; ++i)
        head[head_len - 8 + i] = static_cast<uint8_t>(zlib_size >> (24 - 8 * i));
    std::memcpy(file.get(), head.data(), head_len);
    uint8_t* end = dst + zlib_size;
    // Starts at the IDAT type four bytes before dst, so it has to follow the copy of head.
    const uint32_t idat_crc = fpng_crc32(file.get() + head_len - 4, static_cast<uint64_t>(zlib_size) + 4);
    for (int i = 0; i < 4; ++i)
        *end++ = static_cast<uint8_t>(idat_crc >> (24 - 8 * i));
    // IEND has no data, so its CRC is constant and can be written out.
    static const uint8_t iend[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    end = std::copy(iend, iend + 12, end);
    out.assign(file.get(), end);
    return true;
}

// Encodes fully in memory first, so a refused image never touches the disk.
bool fpng_encode_image_to_file(const char* path, const void* pixels, uint32_t width, uint32_t height,
                               uint32_t channels, uint32_t flags, const std::vector<uint8_t>& icc)
{
    std::vector<uint8_t> data;
    if (!fpng_encode_image_to_memory(pixels, width, height, channels, data, flags, icc))
        return false;
    if (!path)
        return false;
    // Written under a temporary name and renamed when complete, so a failed
    // or short write leaves an existing file as it was.
    QSaveFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const qint64 size = static_cast<qint64>(data.size());
    if (file.write(reinterpret_cast<const char*>(data.data()), size) != size)
    {
        // Discards the temporary file, leaving the target as it was.
        file.cancelWriting();
        return false;
    }
    // The rename happens here; its failure is the caller's only sign that the file was not
    // replaced.
    return file.commit();
}

} // namespace fpng
