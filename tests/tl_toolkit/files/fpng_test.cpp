/*
 * Images made in memory are encoded with fpng, then decoded by fpng itself and by Qt's PNG reader,
 * and the pixels are compared byte for byte. For damaged input a good file is split into chunks,
 * one chunk is changed and the file is joined again with fresh CRCs, so that the decoder gets past
 * the checksums to the check under test. Other tests pin the fixed code tables, the chunk layout
 * and the result codes, and that a failed write keeps the old file.
 */
#include "tl/files/fpng.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zlib.h>

#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <random>
#include <string>

namespace fpng_test {

// A photograph-like test image: smooth gradients, a flat patch and a little
// noise, so runs, small residuals and larger jumps all occur.
std::vector<uint8_t> synthetic_photo(uint32_t w, uint32_t h, uint32_t channels, uint32_t seed = 1)
{
    // A fixed seed gives the same image on every run, so a failure can be repeated.
    std::mt19937 rng(seed);
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * channels);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
        {
            uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * channels];
            const bool flat = x > w / 2 && y > h / 2;
            for (uint32_t c = 0; c < channels; ++c)
            {
                // The wave stays within 28 to 228 and the noise adds 0 to 4, so the sum fits a
                // byte without wrapping.
                const double v = 128 + 100 * std::sin(x * 0.05 + c) * std::cos(y * 0.03 + c * 0.5);
                p[c] = flat ? static_cast<uint8_t>(40 + c) : static_cast<uint8_t>(std::lround(v) + (rng() % 5));
            }
            // Replaces the fourth colour value computed above. Outside the flat patch alpha
            // changes by 7 from pixel to pixel, modulo 256, so it passes through transparent and
            // opaque values alike.
            if (channels == 4)
                p[3] = flat ? 255 : static_cast<uint8_t>((x * 7 + y) & 0xFF);
        }
    return px;
}

// One PNG chunk without its length, which join_chunks takes from the data, so resizing the data is
// enough to shorten a chunk. The crc is the value read from the file and is written back only when
// join_chunks is told not to recompute.
struct chunk
{
    std::string type;
    std::vector<uint8_t> data;
    uint32_t crc;
};

uint32_t be32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// Expects well-formed encoder output, whose lengths fit the file. It starts behind the 8-byte
// signature and moves on by 12 + len, for the length, type and CRC fields of 4 bytes each: IHDR
// with 13 data bytes starts at 8, the next chunk at 33.
std::vector<chunk> split_chunks(const std::vector<uint8_t>& file)
{
    std::vector<chunk> out;
    for (size_t ofs = 8; ofs + 12 <= file.size();)
    {
        const uint32_t len = be32(&file[ofs]);
        chunk c{std::string(reinterpret_cast<const char*>(&file[ofs + 4]), 4),
                std::vector<uint8_t>(file.begin() + ofs + 8, file.begin() + ofs + 8 + len), be32(&file[ofs + 8 + len])};
        out.push_back(c);
        ofs += 12 + len;
    }
    return out;
}

// Rebuilds a file from chunks; fix_crc recomputes every CRC.
std::vector<uint8_t> join_chunks(const std::vector<chunk>& chunks, bool fix_crc = true)
{
    std::vector<uint8_t> out = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    auto put32 = [&](uint32_t v) {
        for (int i = 3; i >= 0; --i)
            out.push_back(uint8_t(v >> (8 * i)));
    };
    for (const chunk& c : chunks)
    {
        put32(uint32_t(c.data.size()));
        // Taken after the length field, because a PNG chunk's CRC covers the type and the data but
        // not the length. That is also why 4 is added to the data size below.
        const size_t start = out.size();
        out.insert(out.end(), c.type.begin(), c.type.end());
        out.insert(out.end(), c.data.begin(), c.data.end());
        put32(fix_crc ? uint32_t(crc32(0, &out[start], uInt(c.data.size() + 4))) : c.crc);
    }
    return out;
}

// For tests that need just the result code and the pixels; the reported dimensions are dropped.
unsigned decode(const std::vector<uint8_t>& file, std::vector<uint8_t>& out, uint32_t desired = 4)
{
    uint32_t w, h, ch;
    return fpng::fpng_decode_memory(file.data(), uint32_t(file.size()), out, w, h, ch, desired);
}

std::vector<uint8_t> encode(const std::vector<uint8_t>& px, uint32_t w, uint32_t h, uint32_t ch, uint32_t flags = 0,
                            const std::vector<uint8_t>& icc = {})
{
    std::vector<uint8_t> out;
    EXPECT_TRUE(fpng::fpng_encode_image_to_memory(px.data(), w, h, ch, out, flags, icc));
    return out;
}

// What a general PNG reader (libpng through Qt) sees, as packed R, G, B(, A).
std::vector<uint8_t> decode_with_qt(const std::vector<uint8_t>& file, uint32_t channels)
{
    QImage img = QImage::fromData(file.data(), int(file.size()), "PNG");
    EXPECT_FALSE(img.isNull());
    // This format has the bytes in R, G, B, A order and is not premultiplied, so colours under
    // zero alpha stay comparable. Copying three of the four bytes then leaves out alpha.
    img = img.convertToFormat(QImage::Format_RGBA8888);
    std::vector<uint8_t> out;
    for (int y = 0; y < img.height(); ++y)
    {
        const uint8_t* row = img.constScanLine(y);
        for (int x = 0; x < img.width(); ++x)
            out.insert(out.end(), row + x * 4, row + x * 4 + channels);
    }
    return out;
}

// Gives the pixels the decoder should return when asked for another channel count: 4 to 3 drops
// alpha, 3 to 4 adds 255, and equal counts give a plain copy.
std::vector<uint8_t> drop_or_add_alpha(const std::vector<uint8_t>& px, uint32_t from, uint32_t to)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i < px.size(); i += from)
    {
        out.insert(out.end(), px.begin() + i, px.begin() + i + 3);
        if (to == 4)
            out.push_back(from == 4 ? px[i + 3] : 255);
    }
    return out;
}

TEST(fpng, fixed_tables_are_complete_codes_with_the_pinned_lengths)
{
    for (uint32_t ch : {3u, 4u})
    {
        const uint8_t* len = fpng::detail::fixed_code_lengths(ch);
        // Sums the share of code space each symbol takes, in units of the longest code: of 4096
        // slots a 2-bit code takes 1024, a 4-bit code 256, a 12-bit code 1. Exactly 4096 means
        // that no bit pattern is left over and none is given twice. Length 0 marks an unused
        // symbol and has to be skipped, as the shift would count it as 4096.
        uint32_t kraft = 0;
        for (int s = 0; s < 288; ++s)
        {
            EXPECT_LE(len[s], 12) << s;
            EXPECT_NE(len[s], 1) << s;
            if (len[s])
                kraft += 4096 >> len[s];
        }
        EXPECT_EQ(kraft, 4096u) << ch;
        // Any byte can turn up as a literal, so each of the 256 needs a code.
        for (int s = 0; s < 256; ++s)
            EXPECT_GT(len[s], 0) << s;
        // The end-of-block symbol is written once per block, so it can afford the longest code.
        EXPECT_EQ(len[256], 12);
        EXPECT_EQ(len[0], 2);
        EXPECT_EQ(len[1], 4);
        EXPECT_EQ(len[255], 4);
        EXPECT_EQ(len[286], 0);
        EXPECT_EQ(len[287], 0);
    }
    const uint8_t* l3 = fpng::detail::fixed_code_lengths(3);
    EXPECT_EQ(l3[2], 4);
    // Match lengths are whole pixels. With 3 channels, symbols 257 and 260 stand for 3 and 6 bytes
    // and have codes, while 258 and 259, for 4 and 5 bytes, have none.
    EXPECT_EQ(l3[257], 6);
    EXPECT_EQ(l3[260], 8);
    EXPECT_EQ(l3[284], 6);
    EXPECT_EQ(l3[258], 0);
    EXPECT_EQ(l3[259], 0);
    const uint8_t* l4 = fpng::detail::fixed_code_lengths(4);
    EXPECT_EQ(l4[2], 5);
    // With 4 channels it is 258 and 262, for 4 and 8 bytes. Symbol 285 means 258 bytes, which is
    // no multiple of 4, so it has no code here.
    EXPECT_EQ(l4[258], 6);
    EXPECT_EQ(l4[262], 8);
    EXPECT_EQ(l4[284], 5);
    EXPECT_EQ(l4[257], 0);
    EXPECT_EQ(l4[259], 0);
    EXPECT_EQ(l4[285], 0);
}

TEST(fpng, every_mode_decodes_exactly_in_libpng_and_in_our_decoder)
{
    const uint32_t w = 97, h = 61;
    for (uint32_t ch : {3u, 4u})
    {
        const std::vector<uint8_t> px = synthetic_photo(w, h, ch);
        for (uint32_t flags : {0u, 1u, 2u, 3u})
        {
            SCOPED_TRACE("channels " + std::to_string(ch) + " flags " + std::to_string(flags));
            const std::vector<uint8_t> file = encode(px, w, h, ch, flags);
            EXPECT_EQ(decode_with_qt(file, ch), px);
            for (uint32_t desired : {3u, 4u})
            {
                std::vector<uint8_t> out;
                uint32_t dw, dh, dch;
                ASSERT_EQ(fpng::fpng_decode_memory(file.data(), uint32_t(file.size()), out, dw, dh, dch, desired), 0u);
                EXPECT_EQ(dw, w);
                EXPECT_EQ(dh, h);
                EXPECT_EQ(dch, ch);
                EXPECT_EQ(out, drop_or_add_alpha(px, ch, desired));
            }
            const std::vector<chunk> chunks = split_chunks(file);
            // Without a profile the order is IHDR, fdEC, IDAT, IEND, which puts the pixel data at
            // index 2.
            const std::vector<uint8_t>& idat = chunks[2].data;
            ASSERT_EQ(chunks[2].type, "IDAT");
            EXPECT_EQ(idat[0], 0x78);
            EXPECT_EQ(idat[1], 0x01);
            // Byte 2 is the first after the zlib header. Its lowest bit marks the final block and
            // the next two give the type: 0 is stored, and 2 is dynamic, so a final dynamic block
            // reads 1 + 2 * 2 = 5.
            if (flags & 2)
                EXPECT_EQ(idat[2] & 6, 0) << "stored blocks";
            else
                EXPECT_EQ(idat[2] & 7, 5) << "one final dynamic block";
        }
    }
}

// Rows of runs and literals (alpha 0, 255 and in between) at sizes down to
// one pixel, decoded into a new container, into one of the right size full
// of old bytes and into one of another size; a stream refused part-way
// leaves the container empty.
TEST(fpng, decodes_runs_and_literals_into_any_container)
{
    struct shape
    {
        uint32_t w, h;
    };
    for (const shape s : {shape{1, 1}, shape{1, 9}, shape{9, 1}, shape{2, 3}, shape{67, 5}, shape{300, 4}})
        for (uint32_t ch : {3u, 4u})
        {
            // The seed depends on the shape and channel count, so each image differs but stays the
            // same between runs.
            std::mt19937 rng(s.w * 31 + s.h + ch);
            std::vector<uint8_t> px(size_t(s.w) * s.h * ch);
            for (uint32_t y = 0; y < s.h; ++y)
                for (uint32_t x = 0; x < s.w; ++x)
                {
                    uint8_t* p = &px[(size_t(y) * s.w + x) * ch];
                    const bool run = (x / 5 + y) % 3 != 0;  // equal pixels, also equal to the row above
                    for (uint32_t c = 0; c < ch; ++c)
                        p[c] = run ? uint8_t(40 * c + (y % 2)) : uint8_t(rng());
                    if (ch == 4)
                        p[3] = x % 3 == 0 ? 0 : x % 3 == 1 ? 255 : p[3];
                }
            const std::vector<uint8_t> file = encode(px, s.w, s.h, ch);
            // The stream ends early: refused only once the pixels are being decoded.
            std::vector<chunk> chunks = split_chunks(file);
            // Takes off the 4-byte Adler checksum and the last 2 bytes of compressed data.
            // join_chunks then writes a matching length and CRC, so the chunk itself is still
            // valid.
            chunks[2].data.resize(chunks[2].data.size() - 6);
            const std::vector<uint8_t> cut = join_chunks(chunks);
            for (uint32_t desired : {3u, 4u})
            {
                SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h) + " channels " + std::to_string(ch) +
                             " to " + std::to_string(desired));
                const std::vector<uint8_t> expected = drop_or_add_alpha(px, ch, desired);
                // The size 5 matches no expected size, since those are multiples of 3 or 4.
                std::vector<uint8_t> fresh, stale(expected.size(), 0xA5), other(5, 1);
                ASSERT_EQ(decode(file, fresh, desired), 0u);
                EXPECT_EQ(fresh, expected);
                ASSERT_EQ(decode(file, stale, desired), 0u);
                EXPECT_EQ(stale, expected);
                ASSERT_EQ(decode(file, other, desired), 0u);
                EXPECT_EQ(other, expected);
                // The container holds a good image from the decode just before, so finding it
                // empty shows that the failed decode cleared it.
                EXPECT_NE(decode(cut, other, desired), 0u);
                EXPECT_TRUE(other.empty());
            }
        }
}

TEST(fpng, file_layout_and_small_or_flat_images)
{
    const std::vector<uint8_t> one = {10, 20, 30, 40};
    const std::vector<uint8_t> file = encode(one, 1, 1, 4);
    const std::vector<chunk> chunks = split_chunks(file);
    ASSERT_EQ(chunks.size(), 4u);
    EXPECT_EQ(chunks[0].type, "IHDR");
    EXPECT_EQ(chunks[1].type, "fdEC");
    // Pinned byte for byte, together with the CRC, because the decoder tells its own files by this
    // chunk: the tampering test below changes the last byte and expects a refusal.
    EXPECT_EQ(chunks[1].data, (std::vector<uint8_t>{82, 36, 147, 227, 0}));
    EXPECT_EQ(chunks[1].crc, 0xE5AB6299u);
    EXPECT_EQ(chunks[2].type, "IDAT");
    EXPECT_EQ(chunks[3].type, "IEND");
    EXPECT_EQ(decode_with_qt(file, 4), one);

    // A flat image is runs of the reference pixel; it compresses far below
    // its size and still decodes in both readers.
    for (uint32_t ch : {3u, 4u})
    {
        // 10500 or 14000 bytes of equal values, against the limit of 400 for the whole file.
        std::vector<uint8_t> flat(700 * 5 * ch, 77);
        for (uint32_t flags : {0u, 1u})
        {
            const std::vector<uint8_t> f = encode(flat, 700, 5, ch, flags);
            EXPECT_LT(f.size(), 400u);
            std::vector<uint8_t> out;
            ASSERT_EQ(decode(f, out, ch), 0u);
            EXPECT_EQ(out, flat);
            EXPECT_EQ(decode_with_qt(f, ch), flat);
        }
    }
}

TEST(fpng, noise_falls_back_to_stored_blocks)
{
    std::mt19937 rng(7);
    std::vector<uint8_t> noise(300 * 300 * 3);
    for (uint8_t& b : noise)
        b = uint8_t(rng());
    // Flags 0 do not ask for stored blocks, so the encoder has to choose them itself.
    const std::vector<uint8_t> file = encode(noise, 300, 300, 3, 0);
    const std::vector<chunk> chunks = split_chunks(file);
    // The final bit is masked out: 270300 bytes with the filter bytes exceed the 65535 that one
    // stored block can hold, so the first block is not the last.
    EXPECT_EQ(chunks[2].data[2] & 6, 0);
    std::vector<uint8_t> out;
    ASSERT_EQ(decode(file, out, 3), 0u);
    EXPECT_EQ(out, noise);
    EXPECT_EQ(decode_with_qt(file, 3), noise);
}

TEST(fpng, embeds_the_profile_as_iccp)
{
    std::vector<uint8_t> icc(3000);
    // Each value repeats 40 times, so the profile compresses well and is kept.
    for (size_t i = 0; i < icc.size(); ++i)
        icc[i] = uint8_t(i / 40);
    const std::vector<uint8_t> px = synthetic_photo(20, 10, 4);
    const std::vector<uint8_t> file = encode(px, 20, 10, 4, 0, icc);
    const std::vector<chunk> chunks = split_chunks(file);
    ASSERT_EQ(chunks[2].type, "iCCP");
    const std::vector<uint8_t>& d = chunks[2].data;
    EXPECT_EQ(std::string(d.begin(), d.begin() + 16), "Embedded Profile");
    // The 16 characters of the name end with a zero, then comes the compression method, 0 for
    // zlib. The compressed profile therefore starts at byte 18.
    EXPECT_EQ(d[16], 0);
    EXPECT_EQ(d[17], 0);
    std::vector<uint8_t> inflated(icc.size());
    uLongf n = uLongf(inflated.size());
    ASSERT_EQ(uncompress(inflated.data(), &n, d.data() + 18, uLong(d.size() - 18)), Z_OK);
    EXPECT_EQ(inflated, icc);
    std::vector<uint8_t> out;
    ASSERT_EQ(decode(file, out), 0u);
    EXPECT_EQ(out, px);
    EXPECT_EQ(decode_with_qt(file, 4), px);

    // A profile that does not shrink is left out.
    std::mt19937 rng(3);
    std::vector<uint8_t> random_icc(500);
    for (uint8_t& b : random_icc)
        b = uint8_t(rng());
    // IDAT at index 2 shows that no iCCP chunk was put before it.
    EXPECT_EQ(split_chunks(encode(px, 20, 10, 4, 0, random_icc))[2].type, "IDAT");
}

TEST(fpng, encoder_refuses_bad_arguments)
{
    std::vector<uint8_t> px(64, 0), out = {1, 2, 3};
    for (uint32_t ch : {1u, 2u, 5u})
        EXPECT_FALSE(fpng::fpng_encode_image_to_memory(px.data(), 2, 2, ch, out));
    EXPECT_FALSE(fpng::fpng_encode_image_to_memory(px.data(), 0, 2, 4, out));
    EXPECT_FALSE(fpng::fpng_encode_image_to_memory(px.data(), 2, 0, 4, out));
    // One more than 2^24. The buffer has just 64 bytes, so the refusal has to come before any
    // pixel is read.
    EXPECT_FALSE(fpng::fpng_encode_image_to_memory(px.data(), 16777217, 1, 4, out));
    // A refused call must leave the caller's output as it was, unlike a failed decode, which
    // empties it.
    EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_FALSE(fpng::fpng_encode_image_to_file("/nonexistent-dir/x.png", px.data(), 2, 2, 4));
}

TEST(fpng, decoder_results_for_foreign_cut_and_tampered_files)
{
    const std::vector<uint8_t> px = synthetic_photo(30, 20, 4);
    // 400 equal bytes shrink, so the profile is kept and the file has five chunks. The indexes
    // used in the cases below depend on that.
    const std::vector<uint8_t> good = encode(px, 30, 20, 4, 0, std::vector<uint8_t>(400, 9));
    std::vector<uint8_t> out;
    ASSERT_EQ(decode(good, out), 0u);
    const std::vector<chunk> chunks = split_chunks(good);  // IHDR fdEC iCCP IDAT IEND

    // A valid PNG from another writer.
    QImage img(8, 8, QImage::Format_ARGB32);
    img.fill(Qt::red);
    QByteArray qt_png;
    QBuffer buf(&qt_png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    uint32_t qw, qh, qch;
    EXPECT_EQ(fpng::fpng_decode_memory(qt_png.constData(), uint32_t(qt_png.size()), out, qw, qh, qch, 4), 1u);

    // The expected code is for both fpng_decode_memory and fpng_get_info. In these cases 0 is
    // success, 1 a file left to a general reader, 3 a bad signature or too few bytes, 4 a wrong
    // CRC, 5 bad dimensions, 7 a broken chunk sequence and 8 too little pixel data.
    struct tamper_case
    {
        const char* name;
        std::vector<uint8_t> file;
        unsigned expected;
    };
    std::vector<tamper_case> cases;
    {
        auto c = chunks;
        c.erase(c.begin() + 1);
        cases.push_back({"no fdEC", join_chunks(c), 1});
    }
    {
        auto c = chunks;
        c[1].data[4] = 1;
        cases.push_back({"fdEC version 1", join_chunks(c), 1});
    }
    {
        auto c = chunks;
        std::swap(c[1], c[3]);
        cases.push_back({"fdEC behind IDAT", join_chunks(c), 1});
    }
    {
        auto c = chunks;
        c[1].crc ^= 1;
        // The CRCs must not be recomputed here, or join_chunks would repair the damage.
        cases.push_back({"fdEC CRC", join_chunks(c, false), 4});
    }
    {
        auto c = chunks;
        c[2].crc ^= 1;
        cases.push_back({"iCCP CRC", join_chunks(c, false), 4});
    }
    {
        auto c = chunks;
        c[3].crc ^= 1;
        cases.push_back({"IDAT CRC is not checked", join_chunks(c, false), 0});
    }
    {
        auto c = chunks;
        // A lower-case first letter marks a chunk a reader may skip. The CRC of 0 is a placeholder
        // that join_chunks replaces.
        c.insert(c.begin() + 3, chunk{"teXt", {'a', 0, 'b'}, 0});
        cases.push_back({"ancillary chunk skipped", join_chunks(c), 0});
    }
    {
        auto c = chunks;
        // An upper-case first letter marks a chunk a reader must understand, so the decoder gives
        // the file up.
        c.insert(c.begin() + 3, chunk{"PLTE", {0, 0, 0}, 0});
        cases.push_back({"unknown critical chunk", join_chunks(c), 1});
    }
    {
        auto c = chunks;
        c.insert(c.begin() + 4, c[3]);
        // PNG allows the pixel data to be split over several IDAT chunks; this decoder takes one.
        cases.push_back({"second IDAT", join_chunks(c), 1});
    }
    {
        auto c = chunks;
        // Six bytes are just the zlib header of 2 and the checksum of 4, with no room for
        // compressed data.
        c[3].data.resize(6);
        cases.push_back({"short IDAT", join_chunks(c), 8});
    }
    {
        auto c = chunks;
        // Width and height take the first 8 bytes of IHDR, the bit depth follows.
        c[0].data[8] = 16;
        cases.push_back({"bit depth 16", join_chunks(c), 1});
    }
    {
        auto c = chunks;
        std::memset(&c[0].data[0], 0, 4);
        cases.push_back({"width 0", join_chunks(c), 5});
    }
    {
        auto c = chunks;
        // 65536 x 16384 is exactly 2^30, so one more row is the first height over the limit at
        // this width.
        const uint8_t dims[8] = {0, 1, 0, 0, 0, 0, 0x40, 0x01};  // 65536 x 16385
        std::memcpy(&c[0].data[0], dims, 8);
        cases.push_back({"over 2^30 pixels", join_chunks(c), 5});
    }
    {
        auto c = chunks;
        c[0].crc ^= 1;
        cases.push_back({"IHDR CRC", join_chunks(c, false), 4});
    }
    cases.push_back({"cut before IEND", std::vector<uint8_t>(good.begin(), good.end() - 12), 7});
    // The last 40 bytes are IEND with 12, the CRC of IDAT with 4 and 24 bytes of its data, so the
    // stated length runs past the end of the file.
    cases.push_back({"cut inside IDAT", std::vector<uint8_t>(good.begin(), good.end() - 40), 7});
    cases.push_back({"57 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 57), 3});
    {
        auto f = good;
        f[3] = 'X';
        cases.push_back({"bad signature", f, 3});
    }
    {
        auto c = chunks;
        c[1].type = "fd#C";
        cases.push_back({"non-letter chunk type", join_chunks(c), 7});
    }
    for (const tamper_case& t : cases)
    {
        SCOPED_TRACE(t.name);
        uint32_t w = 99, h = 99, ch = 99;
        EXPECT_EQ(fpng::fpng_decode_memory(t.file.data(), uint32_t(t.file.size()), out, w, h, ch, 4), t.expected);
        if (t.expected == 0) {
            EXPECT_EQ(out, px);
        }
        // The header query must give the same code as the full decode, so a caller can rely on it
        // before decoding.
        EXPECT_EQ(fpng::fpng_get_info(t.file.data(), uint32_t(t.file.size()), w, h, ch), t.expected);
    }

    uint32_t w, h, ch;
    // Code 2 stands for bad arguments: an unsupported channel count, even with a good file, or no
    // data.
    EXPECT_EQ(fpng::fpng_decode_memory(good.data(), uint32_t(good.size()), out, w, h, ch, 2), 2u);
    EXPECT_EQ(fpng::fpng_decode_memory(nullptr, 0, out, w, h, ch, 4), 2u);
}

TEST(fpng, decoder_rejects_runs_outside_the_restricted_form)
{
    // Stored blocks are easy to forge: a filter byte other than 0, a partial
    // pixel at the end and a missing row all fail with 1.
    const std::vector<uint8_t> px = synthetic_photo(4, 3, 3);
    const std::vector<uint8_t> stored = encode(px, 4, 3, 3, 2);
    std::vector<chunk> chunks = split_chunks(stored);
    std::vector<uint8_t> out;
    {
        auto c = chunks;
        // Skips the zlib header of 2 bytes, the stored block's header of 5 and row 0 with its
        // filter byte and 4 * 3 colour bytes.
        c[2].data[2 + 5 + 13] = 2;  // filter byte of row 1
        EXPECT_EQ(decode(join_chunks(c), out, 3), 1u);
    }
    {
        auto c = chunks;
        c[2].data[2] = 0x02 | 1;  // a fixed-Huffman block
        EXPECT_EQ(decode(join_chunks(c), out, 3), 1u);
    }
    // A general deflate stream (zlib's own, with far matches) is refused.
    {
        const std::vector<uint8_t> big = synthetic_photo(64, 64, 3);
        const std::vector<chunk> big_chunks = split_chunks(encode(big, 64, 64, 3, 2));
        std::vector<uint8_t> raw;
        for (int y = 0; y < 64; ++y)
        {
            // Filter type 0 in front of each row of 64 * 3 = 192 bytes, as PNG lays out its pixel
            // data.
            raw.push_back(0);
            raw.insert(raw.end(), big.begin() + y * 192, big.begin() + y * 192 + 192);
        }
        std::vector<uint8_t> z(compressBound(uLong(raw.size())));
        uLongf n = uLongf(z.size());
        ASSERT_EQ(compress2(z.data(), &n, raw.data(), uLong(raw.size()), 9), Z_OK);
        z.resize(n);
        // Level 9 writes another second byte. Replacing it makes sure that the refusal comes from
        // the matches and not from the header.
        z[1] = 0x01;  // pretend the fast header
        ASSERT_EQ(z[2] & 7, 5) << "zlib chose a dynamic block";
        auto c = big_chunks;
        c[2].data = z;
        EXPECT_EQ(decode(join_chunks(c), out, 3), 1u);
    }
}

TEST(fpng, header_claiming_more_pixels_than_the_idat_holds)
{
    // A tiny file whose IHDR says 32768 x 32767: refused before the output
    // is sized, for the dynamic and the stored form.
    const std::vector<uint8_t> px = synthetic_photo(1, 1, 4);
    for (uint32_t flags : {0u, 2u})
    {
        SCOPED_TRACE(flags);
        std::vector<chunk> c = split_chunks(encode(px, 1, 1, 4, flags));
        ASSERT_EQ(c[0].type, "IHDR");
        // Big-endian 0x8000 and 0x7FFF. Their product is 2^30 - 32768, just inside the pixel
        // limit, so fpng_get_info accepts the header and the decoder has to notice the short data
        // itself.
        const uint8_t dims[8] = {0, 0, 0x80, 0, 0, 0, 0x7F, 0xFF};
        std::memcpy(&c[0].data[0], dims, 8);
        const std::vector<uint8_t> file = join_chunks(c);
        EXPECT_LT(file.size(), 200u);
        std::vector<uint8_t> out;
        uint32_t w, h, ch;
        ASSERT_EQ(fpng::fpng_get_info(file.data(), uint32_t(file.size()), w, h, ch), 0u);
        EXPECT_EQ(w, 32768u);
        EXPECT_EQ(h, 32767u);
        EXPECT_EQ(decode(file, out), 1u);
        // Capacity and not size: a vector that had been enlarged and then cleared would still hold
        // its memory.
        EXPECT_EQ(out.capacity(), 0u);
        EXPECT_EQ(decode(file, out, 3), 1u);
        EXPECT_EQ(out.capacity(), 0u);
    }
}

TEST(fpng, file_entry_points)
{
    QTemporaryDir dir;
    const std::vector<uint8_t> px = synthetic_photo(33, 17, 3);
    const std::string path = dir.filePath("a.png").toStdString();
    ASSERT_TRUE(fpng::fpng_encode_image_to_file(path.c_str(), px.data(), 33, 17, 3, 1));
    std::vector<uint8_t> out;
    uint32_t w, h, ch;
    ASSERT_EQ(fpng::fpng_decode_file(path.c_str(), out, w, h, ch, 3), 0u);
    EXPECT_EQ(out, px);
    // Code 9 is the answer for a file that cannot be opened.
    EXPECT_EQ(fpng::fpng_decode_file(dir.filePath("missing.png").toStdString().c_str(), out, w, h, ch, 3), 9u);
}

TEST(fpng, failed_file_writes_leave_the_old_file)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("old.png");
    const QByteArray old(100, 'o');
    // Returns nothing, as ASSERT needs a void function; read_back returns the contents and so has
    // to use EXPECT.
    auto write_old = [&] {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(old), old.size());
    };
    auto read_back = [&] {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    };
    const std::vector<uint8_t> px = synthetic_photo(200, 200, 4);
    const std::string p = path.toStdString();
    write_old();

    // Encoding refused: nothing is written.
    EXPECT_FALSE(fpng::fpng_encode_image_to_file(p.c_str(), px.data(), 200, 200, 5));
    EXPECT_EQ(read_back(), old);

    // A short write (the file size limit stops it part way) fails and keeps
    // the old contents.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Only the soft limit is lowered, so the process may raise it again without privileges.
    small.rlim_cur = 4096;
    // Going over the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
    // write fail with an error instead.
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is checked only after the limit and the signal handler are restored, so that they
    // do not affect later writes or tests.
    const bool written = fpng::fpng_encode_image_to_file(p.c_str(), px.data(), 200, 200, 4);
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(written);
    EXPECT_EQ(read_back(), old);
    // No other visible file, such as a partly written one, may be left beside the old one.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"old.png"});

    // A missing folder fails without creating anything.
    EXPECT_FALSE(fpng::fpng_encode_image_to_file(dir.filePath("missing/x.png").toStdString().c_str(), px.data(),
                                                 200, 200, 4));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("missing")));

    // A complete write replaces it.
    ASSERT_TRUE(fpng::fpng_encode_image_to_file(p.c_str(), px.data(), 200, 200, 4));
    std::vector<uint8_t> out;
    uint32_t w, h, ch;
    ASSERT_EQ(fpng::fpng_decode_file(p.c_str(), out, w, h, ch, 4), 0u);
    EXPECT_EQ(out, px);
}

TEST(fpng, checksums)
{
    const char* text = "123456789";
    // The usual check values for these nine digits. The low half of the Adler value is 1 plus the
    // digit codes: 1 + 477 = 478 = 0x1DE.
    EXPECT_EQ(fpng::fpng_crc32(text, 9, 0), 0xCBF43926u);
    EXPECT_EQ(fpng::fpng_adler32(text, 9, 1), 0x091E01DEu);
    // A null pointer gives the start value 1, whatever the length and the running value 5 say.
    EXPECT_EQ(fpng::fpng_adler32(nullptr, 9, 5), 1u);
    EXPECT_FALSE(fpng::fpng_cpu_supports_sse41());
}

TEST(fpng, one_pass_block_header_sizes)
{
    // HLIT and HDIST of the fixed tables: 286 and 4 codes for 3 channels,
    // 285 and 5 for 4 channels.
    for (uint32_t ch : {3u, 4u})
    {
        const std::vector<uint8_t> px = synthetic_photo(40, 30, ch);
        const std::vector<uint8_t> idat = split_chunks(encode(px, 40, 30, ch, 0))[2].data;
        // Deflate fills bytes from the lowest bit, so the three bytes are joined with the first
        // one lowest. Behind the 3 block bits come 5 bits of HLIT, stored less 257, and 5 of
        // HDIST, stored less 1: for 3 channels they read 29 and 3, for 4 channels 28 and 4.
        const uint32_t bits = idat[2] | (uint32_t(idat[3]) << 8) | (uint32_t(idat[4]) << 16);
        EXPECT_EQ(bits & 7, 5u);
        EXPECT_EQ(((bits >> 3) & 31) + 257, ch == 3 ? 286u : 285u);
        EXPECT_EQ(((bits >> 8) & 31) + 1, ch == 3 ? 4u : 5u);
    }
}

} // namespace fpng_test
