#include "tl/net/packet.h"

#include <gtest/gtest.h>

// Named, not anonymous: test sources are compiled together in batches.
namespace packet_test {

std::string bytes(std::initializer_list<int> list)
{
    std::string s;
    for (int b : list)
        s += char(b);
    return s;
}

tl::packet sample()
{
    tl::packet p;
    p.int8s = {-1, 5};
    p.uint8s = {200};
    p.int16s = {-300, 300, 7};
    p.uint16s = {1, 2, 3};
    p.int32s = {-70000};
    p.uint32s = {4000000000u, 1u};
    p.int64s = {-5000000000LL, 0, 1};
    p.uint64s = {18000000000000000000ULL};
    p.floats = {1.5f, -0.25f};
    p.doubles = {3.25};
    p.strings = {"abc", "", std::string("nul\0in", 6)};
    return p;
}

bool same(tl::packet const& a, tl::packet const& b)
{
    return a.int8s == b.int8s && a.uint8s == b.uint8s && a.int16s == b.int16s && a.uint16s == b.uint16s
        && a.int32s == b.int32s && a.uint32s == b.uint32s && a.int64s == b.int64s && a.uint64s == b.uint64s
        && a.floats == b.floats && a.doubles == b.doubles && a.strings == b.strings;
}


TEST(Packet, WireExamples)
{
    tl::packet p;
    p.uint16s = {1, 2, 3};
    EXPECT_EQ(p.serialize(false), bytes({0x14, 0x03, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00}));
    EXPECT_EQ(p.serialize(true), bytes({0x04, 0x01, 0x00, 0x04, 0x02, 0x00, 0x04, 0x03, 0x00}));

    tl::packet s;
    s.strings = {"abc"};
    EXPECT_EQ(s.serialize(false), bytes({0x0C, 0x03, 0x00, 0x00, 0x00, 0x61, 0x62, 0x63}));
    EXPECT_EQ(s.to_hex(), "0C 03 00 00 00 61 62 63 ");
    EXPECT_EQ(tl::packet().to_hex(), "");

    tl::packet one;
    one.int32s = {7};
    EXPECT_EQ(one.serialize(false), bytes({0x05, 0x07, 0x00, 0x00, 0x00}));

    tl::packet many;
    many.uint8s.assign(256, 9);
    std::string const wire = many.serialize(false);
    EXPECT_EQ(wire.size(), 512u); // 256 single items
    EXPECT_EQ(wire[0], char(2));
}

TEST(Packet, Reading)
{
    // A single item, then an array item of the same kind: the array replaces it.
    tl::packet const p(bytes({0x01, 0x09, 0x11, 0x02, 0x03, 0x04}));
    EXPECT_EQ(p.int8s, (std::vector<std::int8_t>{3, 4}));
    // Unknown tags are skipped one byte at a time.
    tl::packet const q(bytes({0x00, 0x0D, 0x01, 0x05}));
    EXPECT_EQ(q.int8s, (std::vector<std::int8_t>{5}));
    EXPECT_EQ(q.count_elements(), 1u);
    // 64-bit string lengths are read too.
    tl::packet const r(bytes({0x0B, 0x02, 0, 0, 0, 0, 0, 0, 0, 'h', 'i', 0x1B, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(r.strings, (std::vector<std::string>{"hi", ""}));
}

TEST(Packet, RoundTripWithAndWithoutArrays)
{
    tl::packet const p = sample();
    for (bool single : {false, true}) {
        tl::packet back;
        EXPECT_TRUE(back.deserialize(p.serialize(single)));
        EXPECT_TRUE(same(p, back)) << single;
    }
    EXPECT_EQ(p.count_elements(), 22u);
}

TEST(Packet, Describe)
{
    tl::packet p;
    p.int8s = {65};
    p.floats = {0.1f};
    p.strings = {std::string(150, 'x'), "ok"};
    std::string const text = p.describe(true, true);
    EXPECT_EQ(text.rfind("packet data:\n8-Bit ints (1):  65\n", 0), 0u) << text;
    EXPECT_NE(text.find("\nfloats (1):  0.1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nstrings (2):  [string with 150 bytes skipped] \"ok\""), std::string::npos) << text;
    EXPECT_EQ(text.back(), '"');
    std::string const with_hex = p.describe(false, false);
    EXPECT_EQ(with_hex.rfind("packet data: " + p.to_hex() + "\n", 0), 0u);
    EXPECT_NE(with_hex.find(std::string(150, 'x')), std::string::npos);
}

// Every item that runs past the end is refused; nothing beyond the data is read.
TEST(Packet, TruncatedAndHostileInputsEndWithAnError)
{
    std::string const inputs[] = {
        bytes({0x05, 0x01, 0x02}),                                  // int32 cut short
        bytes({0x0A}),                                              // double without bytes
        bytes({0x15}),                                              // int32 array without count
        bytes({0x15, 0x02, 0x01, 0x00, 0x00, 0x00}),                // two int32 announced, one there
        bytes({0x1A, 0xFF, 0x00}),                                  // 255 doubles announced
        bytes({0x0C, 0x03, 0x00}),                                  // string length cut short
        bytes({0x0C, 0x05, 0x00, 0x00, 0x00, 'a', 'b'}),            // string shorter than its length
        bytes({0x0C, 0xFF, 0xFF, 0xFF, 0xFF, 'a'}),                 // 4 GiB announced
        bytes({0x0B, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'a'}), // length that wraps around
        bytes({0x1B, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80}),      // huge 64-bit length
        bytes({0x01, 0x07, 0x08, 0x01}),                            // good item, then a cut uint64
    };
    for (std::string const& in : inputs) {
        tl::packet p;
        EXPECT_FALSE(p.deserialize(in)) << tl::packet(in).to_hex();
    }
    tl::packet kept;
    EXPECT_FALSE(kept.deserialize(bytes({0x01, 0x07, 0x08, 0x01})));
    EXPECT_EQ(kept.int8s, (std::vector<std::int8_t>{7})); // items before the fault stay
    EXPECT_TRUE(kept.deserialize(std::string()));
    EXPECT_EQ(kept.count_elements(), 0u);
}

} // namespace packet_test
