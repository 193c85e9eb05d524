/*
 * Checks that ICC profiles can be read, edited and written as byte vectors, and that damaged ones
 * are refused. The template profile is read and written back, or gets a new lookup table, and the
 * bytes are compared with the input outside the places that may change. Small big-endian helpers
 * look at the raw tag table, so the results do not rest on the reader under test alone. The last
 * test patches or cuts the template and expects an error with no tags kept.
 */
#include "tl/colour/icc_profile.h"
#include "tl/colour/lut_rgba_variable.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

namespace icc_profile_test {

using tl::icc::bytes;
using tl::icc::signature_of;

// ICC numbers are stored with the high byte first. Nothing is checked here: the caller must know
// that at + 3 is inside the vector.
std::uint32_t be32(bytes const& b, std::size_t at)
{
    return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// Overwrites in place, so the length and the offsets of everything else stay as they were.
void set32(bytes& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + std::size_t(i)] = (unsigned char)(v >> (24 - 8 * i));
}

struct table_entry
{
    std::uint32_t signature, offset, size;
};

// The count follows the 128-byte header, and each entry takes 12 bytes, so entry 1 starts at 132 +
// 12 = 144. The count is used as it stands, which makes this fit only for well-formed profiles.
std::vector<table_entry> table_of(bytes const& b)
{
    std::vector<table_entry> out;
    for (std::uint32_t i = 0; i < be32(b, 128); ++i)
        out.push_back({be32(b, 132 + 12 * i), be32(b, 136 + 12 * i), be32(b, 140 + 12 * i)});
    return out;
}

// An empty result means that the profile was read, so an unexpected success fails the comparison
// with the expected message.
std::string error_of(bytes const& b)
{
    tl::icc::profile p;
    if (p.read(b.data(), b.size()) == 0)
        return {};
    EXPECT_TRUE(p.tags.empty()) << "nothing of a failed profile is kept";
    return p.error();
}

TEST(icc_profile, template_reads_and_writes_back)
{
    bytes const& data = tl::icc::template_data();
    ASSERT_EQ(data.size(), 30256u);
    tl::icc::profile p;
    ASSERT_EQ(p.read(data.data(), data.size()), 0) << p.error();
    EXPECT_EQ(p.device_class, signature_of("link"));
    EXPECT_EQ(p.cmm_type, signature_of("ADBE"));
    EXPECT_EQ(p.date_time, (std::array<std::uint16_t, 6>{2020, 3, 10, 11, 3, 6}));
    // 0xF6D6 is 63190, and 63190 / 65536 = 0.9642, the X of the D50 white point.
    EXPECT_EQ(p.illuminant[0], 0xF6D6);
    ASSERT_EQ(p.tags.size(), 4u);
    ASSERT_TRUE(p.description && p.copyright && p.a2b0);
    // The null is part of the stored text. It is appended on its own because building the string
    // from a literal stops at the first null.
    EXPECT_EQ(p.description->records[0].text, std::u16string(u"neutral.3dl") + u'\0');
    EXPECT_EQ(p.a2b0->channels, 3);

    bytes const out = p.write();
    ASSERT_EQ(out.size(), data.size());
    std::vector<table_entry> const before = table_of(data), after = table_of(out);
    // Tags are packed one after the other behind the table, which ends at 132 + 4 x 12 = 180: 180
    // + 52 = 232, 232 + 112 = 344, 344 + 116 = 460, and 460 + 29796 is the full 30256.
    std::uint32_t const offsets[] = {180, 232, 344, 460};
    std::uint32_t const sizes[] = {52, 112, 116, 29796};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(after[i].signature, before[i].signature);
        EXPECT_EQ(after[i].offset, offsets[i]);
        EXPECT_EQ(after[i].size, sizes[i]);
    }
    EXPECT_EQ(before[1].size, 110u) << "the template lists cprt unpadded";
    // The profile ID is the MD5 of the profile with flags, intent and ID zeroed.
    bytes zeroed = out;
    std::fill(zeroed.begin() + 44, zeroed.begin() + 48, 0);
    std::fill(zeroed.begin() + 64, zeroed.begin() + 68, 0);
    std::fill(zeroed.begin() + 84, zeroed.begin() + 100, 0);
    QByteArray const md5 = QCryptographicHash::hash(
        QByteArray(reinterpret_cast<char const*>(zeroed.data()), int(zeroed.size())), QCryptographicHash::Md5);
    EXPECT_EQ(QByteArray(reinterpret_cast<char const*>(out.data() + 84), 16), md5);
    // Everything else is as it was.
    for (std::size_t i = 0; i < out.size(); ++i)
        if (i != 132 + 12 + 11 && (i < 84 || i >= 100)) {
            // The bytes left out are the 16 of the ID and byte 155, the low byte of the second
            // tag's size, which goes from 110 to the padded 112.
            ASSERT_EQ(out[i], data[i]) << i;
        }
}

TEST(icc_profile, replace_lut)
{
    tl::icc::profile p;
    ASSERT_EQ(p.read(tl::icc::template_data().data(), tl::icc::template_data().size()), 0);
    // A copy is needed because replace_lut changes data in place. It serves both checks: a refused
    // table changes nothing, and an accepted one changes only the nodes.
    bytes const before = p.a2b0->data;
    std::string error;
    EXPECT_FALSE(p.a2b0->replace_lut(tl::lut_rgba_variable(16), &error));
    EXPECT_EQ(error, "CLUT Axis 1 has wrong point count. Expected 17, got 16");
    EXPECT_EQ(p.a2b0->data, before);

    tl::lut_rgba_variable lut(17);
    lut.values[0] = tl::lut_node{{0.f, 0.5f, 1.f, 1.f}}; // blue 0, green 0.5, red 1
    lut.values[1] = tl::lut_node{{2.f, -1.f, 1.f, 1.f}}; // out of range: clamped
    ASSERT_TRUE(p.a2b0->replace_lut(lut, &error)) << error;
    bytes const& after = p.a2b0->data;
    std::size_t const table = p.a2b0->clut_offset;
    // The table opens with 20 bytes of its own: 16 grid counts, the precision and three bytes of
    // padding. After them come 4913 nodes of 6 bytes each, 29478 in all.
    std::size_t const first = table + 20, last = first + 17 * 17 * 17 * 6;
    // Each node is written as three big-endian 16-bit numbers, red first, the reverse of the
    // channel order in memory. 0.5 x 65535 = 32767.5 becomes 0x8000.
    unsigned char const node0[] = {0xFF, 0xFF, 0x80, 0x00, 0x00, 0x00};
    unsigned char const node1[] = {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF};
    EXPECT_TRUE(std::equal(node0, node0 + 6, after.begin() + long(first)));
    EXPECT_TRUE(std::equal(node1, node1 + 6, after.begin() + long(first + 6)));
    for (std::size_t i = 0; i < after.size(); ++i)
        if (i < first || i >= last) {
            ASSERT_EQ(after[i], before[i]) << i;
        }
    // Written out, the new table is in the profile.
    bytes const out = p.write();
    // first counts from the start of the tag, which the writer places at 460.
    EXPECT_EQ(out[460 + first], 0xFF);
    EXPECT_EQ(out[460 + first + 2], 0x80);
}

TEST(icc_profile, mluc_and_generic_encoding)
{
    tl::icc::profile p;
    auto m = std::make_shared<tl::icc::mluc_tag>();
    m->signature = signature_of("desc");
    m->records.resize(2);
    m->records[0].text = u"eleven char";
    m->records[1].text = u"";
    auto one = std::make_shared<tl::icc::generic_tag>();
    one->signature = signature_of("aaaa");
    one->data = {1};
    auto five = std::make_shared<tl::icc::generic_tag>();
    five->signature = signature_of("bbbb");
    five->data = {1, 2, 3, 4, 5};
    p.tags = {one, five, m};
    bytes const out = p.write();
    std::vector<table_entry> const t = table_of(out);
    // Three table entries of 12 bytes come before the data. Sizes are rounded up to a multiple of
    // four, so 1 byte takes 4 and 5 bytes take 8.
    EXPECT_EQ(t[0].offset, 132u + 36);
    EXPECT_EQ(t[0].size, 4u);
    EXPECT_EQ(t[1].offset, t[0].offset + 4);
    EXPECT_EQ(t[1].size, 8u);
    // The tag has 16 bytes of header and 12 for each record, so the first text starts at 40. Its
    // 11 characters take 22 bytes in UTF-16, and the empty second text gets length 0 and the
    // offset just behind them, 62.
    bytes const mluc = tl::icc::profile::write_mluc_tag(m);
    EXPECT_EQ(be32(mluc, 16 + 4), 22u);
    EXPECT_EQ(be32(mluc, 16 + 8), 16u + 24);
    EXPECT_EQ(be32(mluc, 28 + 4), 0u);
    EXPECT_EQ(be32(mluc, 28 + 8), 16u + 24 + 22);
    // What was written reads back.
    tl::icc::profile back;
    bytes good = out;
    // The reader refuses a profile without this signature at byte 36, so it is put in before
    // reading back.
    set32(good, 36, signature_of("acsp"));
    ASSERT_EQ(back.read(good.data(), good.size()), 0) << back.error();
    EXPECT_EQ(back.description->records[0].text, u"eleven char");
}

TEST(icc_profile, hostile_profiles_are_errors)
{
    bytes const& data = tl::icc::template_data();
    // Truncated at, and just after, the start of every tag and inside the header.
    std::vector<std::size_t> cuts = {0, 100, 131, 132, 179};
    for (auto const& e : table_of(data))
        for (std::size_t d : {0u, 3u, 17u, 40u})
            cuts.push_back(e.offset + d);
    cuts.push_back(data.size() - 1);
    for (std::size_t cut : cuts) {
        bytes truncated(data.begin(), data.begin() + long(std::min(cut, data.size())));
        EXPECT_FALSE(error_of(truncated).empty()) << cut;
        // The header claims only what is there: the tags themselves leave it.
        if (cut >= 132) {
            // Bytes 0 to 3 hold the profile's size. Shorter cuts are not patched, as a cut of 0
            // leaves no bytes to write to.
            set32(truncated, 0, std::uint32_t(cut));
            EXPECT_FALSE(error_of(truncated).empty()) << cut;
        }
    }

    struct patch
    {
        std::size_t at;
        std::uint32_t value;
        char const* error;
    };
    // The first tag starts at 180, so 188 is its record count, 192 its record size and 204 the
    // offset of its first text. Byte 148 is the offset of the second tag: 0xfffffff0 + 110 would
    // wrap to 94 in 32 bits and look as if it were inside the profile.
    patch const patches[] = {
        {36, signature_of("xxxx"), "ICC header signature mismatch"},
        {128, 0x10000000u, "ICC tag table of 268435456 tags leaves the profile"},
        {180, signature_of("desc"), "mluc tag signature not correct"}, // a version 2 textDescriptionType
        {184, 7, "mluc tag reserved data is not 0 but 0x7"},
        {192, 16, "mluc tag name record size is not 12 but 16"},
        {188, 0x01000000u, "mluc tag records leave the profile"},
        {180 + 24, 0x7fffffffu, "mluc tag text leaves the profile"},
        {460, signature_of("mBA "), "Unsupported A2B0 table type 'mBA '"},
        {148, 0xfffffff0u, "mluc tag leaves the profile"},
    };
    for (auto const& p : patches) {
        bytes hostile = data;
        set32(hostile, p.at, p.value);
        EXPECT_EQ(error_of(hostile), p.error) << p.at;
    }
    bytes channels = data;
    // Byte 9 of the tag is the number of output channels, next to the inputs in byte 8.
    channels[460 + 9] = 4;
    EXPECT_EQ(error_of(channels), "CLUT input (3) and output (4) channel count not equal");

    // A table whose offset leaves its tag is refused by replace_lut.
    tl::icc::profile p;
    ASSERT_EQ(p.read(data.data(), data.size()), 0);
    // The tag has only 29796 bytes. The field can be changed after reading, so replace_lut has to
    // check it again itself.
    p.a2b0->clut_offset = 40000;
    std::string error;
    EXPECT_FALSE(p.a2b0->replace_lut(tl::lut_rgba_variable(17), &error));
    EXPECT_FALSE(error.empty());
}

} // namespace icc_profile_test
