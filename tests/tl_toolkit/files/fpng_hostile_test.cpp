// Files that once decoded wrongly in the fast PNG decoder, or sized a
// container from a header the decoder had refused.
#include "tl/files/fpng.h"
#include "tl/image/image_unified.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace fpng_hostile_test {

QByteArray hostile(const char* name)
{
    QFile f(QStringLiteral(VIREO_TEST_DIR "/data/hostile/") + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A block the containers own and free, as a caller hands them one.
struct owned_block
{
    tl::memory_plain<char> block;
    explicit owned_block(const QByteArray& bytes)
    {
        block.data = static_cast<char*>(std::malloc(size_t(bytes.size())));
        block.size = bytes.size();
        std::memcpy(block.data, bytes.constData(), size_t(bytes.size()));
    }
    ~owned_block() { std::free(block.data); }
};

template<typename Container>
void expect_refused_and_empty(const tl::memory_plain<char>& block, const char* kind)
{
    Container c;
    bool loaded = true;
    EXPECT_NO_THROW(loaded = c.load_from_memory_fpng(block)) << kind;
    EXPECT_FALSE(loaded) << kind;
    EXPECT_EQ(c.width(), 0) << kind;
    EXPECT_EQ(c.height(), 0) << kind;
}

// Streams zlib reads differently (a distance code of 1 bit meaning another
// distance) or refuses (an over-subscribed distance code set) are not ours.
TEST(fpng_hostile, streams_zlib_reads_otherwise_are_refused)
{
    for (const char* name : {"fast-png-distance-bit.png", "fast-png-oversubscribed-distances.png"}) {
        const QByteArray file = hostile(name);
        ASSERT_FALSE(file.isEmpty()) << name;
        for (std::uint32_t desired : {3u, 4u}) {
            std::vector<std::uint8_t> out;
            std::uint32_t w = 0, h = 0, ch = 0;
            EXPECT_EQ(fpng::fpng_decode_memory(file.constData(), std::uint32_t(file.size()), out, w, h, ch, desired),
                      unsigned(fpng::FPNG_DECODE_NOT_FPNG))
                << name << " to " << desired;
        }
    }
}

// Headers claiming 40000 or 16777216 pixels square: every container stays
// empty and nothing throws.
TEST(fpng_hostile, refused_headers_size_no_container)
{
    for (const char* name : {"png-header-40000-square.png", "png-header-16777216-square.png"}) {
        SCOPED_TRACE(name);
        const QByteArray file = hostile(name);
        ASSERT_FALSE(file.isEmpty());
        std::vector<std::uint8_t> out;
        std::uint32_t w = 0, h = 0, ch = 0;
        EXPECT_NE(fpng::fpng_decode_memory(file.constData(), std::uint32_t(file.size()), out, w, h, ch, 4),
                  unsigned(fpng::FPNG_DECODE_SUCCESS));
        EXPECT_TRUE(out.empty());
        owned_block b(file);
        expect_refused_and_empty<tl::image_simple_1>(b.block, "simple 1");
        expect_refused_and_empty<tl::image_simple_3>(b.block, "simple 3");
        expect_refused_and_empty<tl::image_simple_4>(b.block, "simple 4");
        expect_refused_and_empty<tl::image_unified<tl::image_freeimage>>(b.block, "freeimage");
        expect_refused_and_empty<tl::image_unified<tl::image_crossbreed>>(b.block, "crossbreed");
    }
}

} // namespace fpng_hostile_test
