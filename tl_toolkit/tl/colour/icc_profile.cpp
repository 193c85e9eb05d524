#include "tl/colour/icc_profile.h"

#include "tl/colour/lut_rgba_variable.h"

#include <QCryptographicHash>
#include <QDebug>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace tl {
namespace icc {

tag::~tag() = default;

namespace {

// ICC numbers are stored high byte first: 00 01 00 00 reads as 65536. Each byte is widened to
// unsigned before the shift, since a byte of 128 or more shifted by 24 would not fit a signed int.
std::uint32_t be32(unsigned char const* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | std::uint32_t(p[3]);
}
std::uint16_t be16(unsigned char const* p) { return std::uint16_t(p[0] << 8 | p[1]); }

void put32(bytes& out, std::uint32_t v)
{
    out.push_back((unsigned char)(v >> 24));
    out.push_back((unsigned char)(v >> 16));
    out.push_back((unsigned char)(v >> 8));
    out.push_back((unsigned char)v);
}
void put16(bytes& out, std::uint16_t v)
{
    out.push_back((unsigned char)(v >> 8));
    out.push_back((unsigned char)v);
}
// Overwrites four bytes that must already exist; used to fill in sizes and offsets left as zeros
// until they are known.
void set32(bytes& out, std::size_t at, std::uint32_t v)
{
    out[at] = (unsigned char)(v >> 24);
    out[at + 1] = (unsigned char)(v >> 16);
    out[at + 2] = (unsigned char)(v >> 8);
    out[at + 3] = (unsigned char)v;
}

// Messages longer than 255 characters are cut off.
std::string format(char const* pattern, ...)
{
    char text[256];
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(text, sizeof(text), pattern, args);
    va_end(args);
    return text;
}

// The MD5 profile ID: the digest of the profile with flags, rendering
// intent and the ID itself taken as zeros.
void stamp_profile_id(bytes& profile)
{
    // Zeroing happens in a copy so that the profile keeps its own flags and intent. The profile
    // must hold at least 100 bytes, which a written header guarantees.
    bytes copy = profile;
    std::fill(copy.begin() + 44, copy.begin() + 48, 0);
    std::fill(copy.begin() + 64, copy.begin() + 68, 0);
    std::fill(copy.begin() + 84, copy.begin() + 100, 0);
    // fromRawData does not copy the bytes, so the buffer has to stay alive and unchanged until the
    // hash returns.
    QByteArray const digest = QCryptographicHash::hash(
        QByteArray::fromRawData(reinterpret_cast<char const*>(copy.data()), int(copy.size())), QCryptographicHash::Md5);
    std::copy(digest.begin(), digest.end(), profile.begin() + 84);
}

void pad4(bytes& b)
{
    while (b.size() % 4)
        b.push_back(0);
}

} // namespace

// Overwrites the colour table entries in place. All checks come before the first write, so a
// refusal leaves the tag as it was; the edge length must match the existing table, as the tag is
// not resized.
bool a2b0_tag::replace_lut(lut_rgba_variable const& lut, std::string* error)
{
    auto refuse = [error](std::string text) {
        qWarning("%s", text.c_str());
        if (error)
            *error = std::move(text);
        return false;
    };
    std::uint64_t const n = lut.edge_length;
    // The table starts with 20 bytes: 16 axis sizes, the precision and three padding bytes. They
    // must lie inside the tag before the checks below read them; the 64-bit sum cannot wrap for a
    // large offset.
    if (std::uint64_t(clut_offset) + 20 > data.size())
        return refuse("CLUT lies outside the A2B0 tag");
    unsigned char* t = data.data() + clut_offset;
    for (int i = 0; i < channels && i < 16; ++i)
        if (t[i] != n)
            return refuse(format("CLUT Axis %d has wrong point count. Expected %d, got %d", i + 1, int(t[i]), int(n)));
    for (int i = channels; i < 16; ++i)
        if (t[i] != 0)
            return refuse(format("CLUT Axis %d is not 0 but %d", i, int(t[i])));
    // Precision is the number of bytes per entry; the writer below produces two.
    if (t[16] != 2)
        return refuse("CLUT precision unsupported");
    if (channels != 3)
        return refuse(format("CLUT with %d channels unsupported", int(channels)));
    if (!lut.usable())
        return refuse("Look-up table has no nodes of its size");
    // Each node takes three 16-bit values: 17 points per axis need 17 * 17 * 17 * 6 = 29478 bytes
    // after the 20. The axis checks have already limited n to 255, so the product stays small.
    if (std::uint64_t(clut_offset) + 20 + n * n * n * 6 > data.size())
        return refuse("CLUT entries leave the A2B0 tag");
    // Clamps to 0..1 and rounds to the nearest level, halves upwards: 0.5 becomes 32768.
    auto level = [](float v) {
        return std::uint16_t(std::floor(double(std::clamp(v, 0.f, 1.f)) * 65535.0 + 0.5));
    };
    unsigned char* out = t + 20;
    // The last axis runs fastest, in step with the index into lut.values.
    for (std::uint64_t i0 = 0; i0 < n; ++i0)
        for (std::uint64_t i1 = 0; i1 < n; ++i1)
            for (std::uint64_t i2 = 0; i2 < n; ++i2) {
                lut_node const& v = lut.values[(i0 * n + i1) * n + i2];
                // Channels go out in reverse, so c[2] lands in the first output channel, the place
                // where the built-in table puts red.
                for (int c : {2, 1, 0}) {
                    std::uint16_t const q = level(v.c[c]);
                    *out++ = (unsigned char)(q >> 8);
                    *out++ = (unsigned char)q;
                }
            }
    return true;
}

// Returning false lets a bool reader end with "return fail(...)"; the readers that return a
// pointer call it and then return null themselves.
bool profile::fail(std::string text)
{
    qWarning("%s", text.c_str());
    error_ = std::move(text);
    return false;
}

// Returns 0 on success and -1 on failure. Earlier tags and the earlier error are cleared first, so
// an object can be reused for another profile.
int profile::read(unsigned char const* data, std::size_t size_of_data)
{
    error_.clear();
    description.reset();
    copyright.reset();
    a2b0.reset();
    tags.clear();
    bool ok = true;
    // 132 bytes are the 128-byte header and the tag count, the least that the readers below touch
    // without a check of their own.
    if (!data || size_of_data < 132)
        ok = fail("ICC profile shorter than its header");
    end_ = size_of_data;
    ok = ok && read_header(data);
    // Bytes after the declared size are tolerated, but a declared size beyond the buffer is
    // refused.
    if (ok && (size < 132 || size > size_of_data))
        ok = fail(format("ICC profile size %u does not match its %zu bytes", unsigned(size), size_of_data));
    if (ok) {
        // From here on the declared size is the limit that the tag readers check against, not the
        // buffer length.
        end_ = size;
        ok = read_tag_table(data, data + 128);
    }
    // No half-read tag list survives a failure; the header fields keep whatever was read before
    // it.
    if (!ok) {
        description.reset();
        copyright.reset();
        a2b0.reset();
        tags.clear();
        return -1;
    }
    return 0;
}

bool profile::read_header(unsigned char const* d)
{
    size = be32(d);
    cmm_type = be32(d + 4);
    version = be32(d + 8);
    device_class = be32(d + 12);
    colour_space = be32(d + 16);
    connection_space = be32(d + 20);
    for (int i = 0; i < 6; ++i)
        date_time[std::size_t(i)] = be16(d + 24 + 2 * i);
    // The fields above are already stored when this check fails, so after a failed read the header
    // can mix new and old values.
    if (be32(d + 36) != signature_of("acsp"))
        return fail("ICC header signature mismatch");
    platform = be32(d + 40);
    flags = be32(d + 44);
    manufacturer = be32(d + 48);
    model = be32(d + 52);
    attributes = std::uint64_t(be32(d + 56)) << 32 | be32(d + 60);
    rendering_intent = be32(d + 64);
    // The illuminant is three signed 16.16 fixed-point numbers, kept raw: 0x10000 stands for 1.0.
    for (int i = 0; i < 3; ++i)
        illuminant[std::size_t(i)] = std::int32_t(be32(d + 68 + 4 * i));
    creator = be32(d + 80);
    std::copy(d + 84, d + 100, profile_id.begin());
    return true;
}

bool profile::read_tag_table(unsigned char const* data, unsigned char const* table)
{
    std::uint32_t const n = be32(table);
    // Each entry has 12 bytes, so four tags need 132 + 48 = 180 bytes. The 64-bit product keeps a
    // huge count from wrapping past the check.
    if (132 + 12 * std::uint64_t(n) > end_)
        return fail(format("ICC tag table of %u tags leaves the profile", unsigned(n)));
    for (std::uint32_t i = 0; i < n; ++i) {
        unsigned char const* entry = table + 4 + 12 * i;
        std::uint32_t const signature = be32(entry), offset = be32(entry + 4), length = be32(entry + 8);
        if (signature == signature_of("desc") || signature == signature_of("cprt")) {
            // The entry's length is not passed on: the extent of this tag follows from its own
            // record count and text offsets, each checked against the profile end.
            auto t = read_mluc_tag(signature, data, offset);
            if (!t)
                return false;
            (signature == signature_of("desc") ? description : copyright) = t;
            // The same object goes into the list and the named pointer. If a signature occurs
            // twice, both tags stay in the list and the named pointer keeps the later one.
            tags.push_back(t);
        } else if (signature == signature_of("A2B0")) {
            auto t = read_a2b0_tag(signature, data, offset, length);
            if (!t)
                return false;
            a2b0 = t;
            tags.push_back(t);
        } else {
            // Tags of other kinds are kept as raw bytes so that they can be written back
            // unchanged.
            auto t = read_generic_tag(signature, data, offset, length);
            if (!t)
                return false;
            tags.push_back(t);
        }
    }
    return true;
}

std::shared_ptr<mluc_tag> profile::read_mluc_tag(std::uint32_t signature, unsigned char const* data,
                                                 std::uint32_t offset)
{
    if (std::uint64_t(offset) + 16 > end_) {
        fail("mluc tag leaves the profile");
        return nullptr;
    }
    unsigned char const* d = data + offset;
    auto t = std::make_shared<mluc_tag>();
    t->signature = signature;
    std::copy(d, d + 4, t->type_signature.begin());
    if (be32(d) != signature_of("mluc")) {
        fail("mluc tag signature not correct");
        return nullptr;
    }
    t->reserved = be32(d + 4);
    if (t->reserved != 0) {
        fail(format("mluc tag reserved data is not 0 but %#x", unsigned(t->reserved)));
        return nullptr;
    }
    t->record_count = be32(d + 8);
    t->record_size = be32(d + 12);
    // The loop below steps by a fixed 12 bytes, so another record size would misread the records.
    if (t->record_size != 12) {
        fail(format("mluc tag name record size is not 12 but %d", int(t->record_size)));
        return nullptr;
    }
    if (std::uint64_t(offset) + 16 + 12 * std::uint64_t(t->record_count) > end_) {
        fail("mluc tag records leave the profile");
        return nullptr;
    }
    for (std::uint32_t i = 0; i < t->record_count; ++i) {
        unsigned char const* r = d + 16 + 12 * i;
        mluc_record record;
        std::copy(r, r + 2, record.language.begin());
        std::copy(r + 2, r + 4, record.country.begin());
        std::uint32_t const length = be32(r + 4), text_offset = be32(r + 8);
        // Text offsets count from the start of the tag, not of the profile. The first operand is
        // 64 bits wide, so the sum cannot wrap.
        if (std::uint64_t(offset) + text_offset + length > end_) {
            fail("mluc tag text leaves the profile");
            return nullptr;
        }
        // Text is big-endian UTF-16. The bound k + 1 < length drops an odd last byte: length 5
        // yields two units, length 0 none.
        for (std::uint32_t k = 0; k + 1 < length; k += 2)
            record.text.push_back(char16_t(be16(d + text_offset + k)));
        t->records.push_back(std::move(record));
    }
    return t;
}

std::shared_ptr<a2b0_tag> profile::read_a2b0_tag(std::uint32_t signature, unsigned char const* data,
                                                 std::uint32_t offset, std::uint32_t length)
{
    // 32 bytes hold the type, the channel counts and the five element offsets, so the fixed
    // positions read below lie inside the tag.
    if (std::uint64_t(offset) + length > end_ || length < 32) {
        fail("A2B0 tag leaves the profile");
        return nullptr;
    }
    unsigned char const* d = data + offset;
    auto t = std::make_shared<a2b0_tag>();
    t->signature = signature;
    // The whole tag is kept, curves and matrix included, and replace_lut edits this copy.
    t->data.assign(d, d + length);
    if (be32(d) != signature_of("mAB ")) {
        char type[5] = {char(d[0]), char(d[1]), char(d[2]), char(d[3]), 0};
        fail(format("Unsupported A2B0 table type '%s'", type));
        return nullptr;
    }
    if (d[8] != d[9]) {
        fail(format("CLUT input (%d) and output (%d) channel count not equal", int(d[8]), int(d[9])));
        return nullptr;
    }
    t->channels = d[8];
    // Byte 24 holds the fourth of the five offsets, that of the colour table, relative to the tag
    // start. replace_lut checks it against the tag length before using it.
    t->clut_offset = be32(d + 24);
    return t;
}

std::shared_ptr<generic_tag> profile::read_generic_tag(std::uint32_t signature, unsigned char const* data,
                                                       std::uint32_t offset, std::uint32_t length)
{
    if (std::uint64_t(offset) + length > end_) {
        fail(format("Tag %08x leaves the profile", unsigned(signature)));
        return nullptr;
    }
    auto t = std::make_shared<generic_tag>();
    t->signature = signature;
    t->data.assign(data + offset, data + offset + length);
    return t;
}

// The fields must go out in exactly this order and width: they add up to 84 bytes, which puts the
// profile ID at the position stamp_profile_id writes to.
bytes profile::write_header() const
{
    bytes h;
    h.reserve(128);
    // Placeholder for the profile size, filled in once all tags have been appended.
    put32(h, 0);
    put32(h, cmm_type);
    put32(h, version);
    put32(h, device_class);
    put32(h, colour_space);
    put32(h, connection_space);
    for (std::uint16_t v : date_time)
        put16(h, v);
    put32(h, signature_of("acsp"));
    put32(h, platform);
    put32(h, flags);
    put32(h, manufacturer);
    put32(h, model);
    put32(h, std::uint32_t(attributes >> 32));
    put32(h, std::uint32_t(attributes));
    put32(h, rendering_intent);
    for (std::int32_t v : illuminant)
        put32(h, std::uint32_t(v));
    put32(h, creator);
    h.resize(128, 0); // profile ID and reserved bytes
    return h;
}

bytes profile::write_generic_tag(std::shared_ptr<generic_tag> const& t) { return t->data; }

bytes profile::write_mluc_tag(std::shared_ptr<mluc_tag> const& t)
{
    bytes b;
    put32(b, signature_of("mluc"));
    put32(b, 0);
    put32(b, std::uint32_t(t->records.size()));
    put32(b, 12);
    // Text begins after the 16-byte head and all the records. With two records the first text is
    // at 40; if it has 11 characters, or 22 bytes, the second is at 62.
    std::uint32_t text_offset = 16 + 12 * std::uint32_t(t->records.size());
    for (auto const& r : t->records) {
        b.insert(b.end(), r.language.begin(), r.language.end());
        b.insert(b.end(), r.country.begin(), r.country.end());
        std::uint32_t const length = 2 * std::uint32_t(r.text.size());
        put32(b, length);
        put32(b, text_offset);
        text_offset += length;
    }
    // Must visit the records in the same order as the loop above, or the offsets written there
    // point to the wrong text.
    for (auto const& r : t->records)
        for (char16_t c : r.text)
            put16(b, std::uint16_t(c));
    return b;
}

bytes profile::write() const
{
    bytes out = write_header();
    put32(out, std::uint32_t(tags.size()));
    std::size_t const table = out.size();
    // Room for the table is made before any tag data is added, so that out.size() is the final
    // offset of each tag as it is appended.
    out.resize(table + 12 * tags.size(), 0);
    for (std::size_t i = 0; i < tags.size(); ++i) {
        bytes data;
        if (auto g = std::dynamic_pointer_cast<generic_tag>(tags[i]))
            data = write_generic_tag(g);
        else if (auto m = std::dynamic_pointer_cast<mluc_tag>(tags[i]))
            data = write_mluc_tag(m);
        // Padding comes before the entry is filled in, so the listed length includes it: 41 bytes
        // are listed as 44. It also keeps the next tag on a multiple of 4.
        pad4(data);
        std::size_t const entry = table + 12 * i;
        set32(out, entry, tags[i]->signature);
        set32(out, entry + 4, std::uint32_t(out.size()));
        set32(out, entry + 8, std::uint32_t(data.size()));
        out.insert(out.end(), data.begin(), data.end());
    }
    // The size has to be in place before the ID is computed, since the digest covers it.
    set32(out, 0, std::uint32_t(out.size()));
    stamp_profile_id(out);
    return out;
}

void profile::set_timestamp(QDateTime const& moment)
{
    // ICC header times are in UTC, so a local time is converted first.
    QDateTime const utc = moment.toUTC();
    date_time = {std::uint16_t(utc.date().year()), std::uint16_t(utc.date().month()), std::uint16_t(utc.date().day()),
                 std::uint16_t(utc.time().hour()),  std::uint16_t(utc.time().minute()),
                 std::uint16_t(utc.time().second())};
}

// --- the built-in template ----------------------------------------------------------

namespace {

bytes mluc_bytes(char const (&language)[3], char const (&country)[3], std::u16string const& text)
{
    auto t = std::make_shared<mluc_tag>();
    mluc_record r;
    r.language = {{(unsigned char)language[0], (unsigned char)language[1]}};
    r.country = {{(unsigned char)country[0], (unsigned char)country[1]}};
    r.text = text;
    t->records.push_back(r);
    return profile::write_mluc_tag(t);
}

// A curve with a count of 0 is the identity by the ICC format, and the loop then does not run.
// Otherwise points must be at least 2, because the step divides by points - 1; 17 points give 0,
// 4096, 8192 and so on up to 65535.
void put_identity_curve(bytes& b, int points)
{
    put32(b, signature_of("curv"));
    put32(b, 0);
    put32(b, std::uint32_t(points));
    for (int i = 0; i < points; ++i)
        put16(b, std::uint16_t(std::lround(i * 65535.0 / (points - 1))));
    pad4(b);
}

// lutAToBType: identity B and M curves and matrix, a 17-point identity
// colour table of 16-bit entries, A curves of 17 points.
bytes a2b0_bytes()
{
    constexpr int n = 17;
    bytes b;
    put32(b, signature_of("mAB "));
    put32(b, 0);
    b.push_back(3);
    b.push_back(3);
    put16(b, 0);
    // Five offsets start at byte 12, in the order B curves, matrix, M curves, colour table, A
    // curves. They are zeros until each element's position is known, and count from the start of
    // the tag.
    std::size_t const offsets = b.size();
    b.resize(b.size() + 20, 0);
    set32(b, offsets, std::uint32_t(b.size())); // B curves
    for (int c = 0; c < 3; ++c)
        put_identity_curve(b, 0);
    set32(b, offsets + 4, std::uint32_t(b.size())); // matrix
    // Nine matrix factors and three added constants in 16.16 fixed point; entries 0, 4 and 8 are
    // the diagonal, set to 1.0.
    for (int i = 0; i < 12; ++i)
        put32(b, (i == 0 || i == 4 || i == 8) ? 0x10000u : 0u);
    set32(b, offsets + 8, std::uint32_t(b.size())); // M curves
    for (int c = 0; c < 3; ++c)
        put_identity_curve(b, 0);
    // The elements so far put the table at 32 + 36 + 48 + 36 = 152. Slot offsets + 12 is byte 24,
    // the one read_a2b0_tag reads.
    set32(b, offsets + 12, std::uint32_t(b.size())); // colour table
    // Three axes of 17 points and thirteen unused ones at 0, which is the form replace_lut insists
    // on.
    for (int i = 0; i < 16; ++i)
        b.push_back(i < 3 ? n : 0);
    b.push_back(2);
    b.resize(b.size() + 3, 0);
    // Red runs slowest and blue fastest, and each node stores its own position: index 8 of 0..16
    // becomes 32768.
    for (int r = 0; r < n; ++r)
        for (int g = 0; g < n; ++g)
            for (int bl = 0; bl < n; ++bl)
                for (int v : {r, g, bl})
                    put16(b, std::uint16_t(std::lround(v * 65535.0 / (n - 1))));
    // 20 + 29478 bytes do not end on a multiple of 4, so the A curves need this padding to start
    // on one.
    pad4(b);
    set32(b, offsets + 16, std::uint32_t(b.size())); // A curves
    for (int c = 0; c < 3; ++c)
        put_identity_curve(b, n);
    return b;
}

bytes pseq_bytes()
{
    bytes b;
    put32(b, signature_of("pseq"));
    put32(b, 0);
    // Two profile descriptions follow, each with 20 zero bytes and two empty texts, a "mluc" head
    // with no records.
    put32(b, 2);
    for (int i = 0; i < 2; ++i) {
        b.resize(b.size() + 20, 0); // manufacturer, model, attributes, technology
        for (int k = 0; k < 2; ++k) {
            put32(b, signature_of("mluc"));
            put32(b, 0);
            put32(b, 0);
            put32(b, 12);
        }
    }
    return b;
}

bytes build_template()
{
    profile p;
    p.cmm_type = signature_of("ADBE");
    p.version = 0x04000000;
    // A device link maps device colours straight to device colours, so the connection space below
    // holds the output space, RGB as well.
    p.device_class = signature_of("link");
    p.colour_space = signature_of("RGB ");
    p.connection_space = signature_of("RGB ");
    p.date_time = {2020, 3, 10, 11, 3, 6};
    // The D50 white point in 16.16 fixed point: about 0.9642, 1.0 and 0.8249.
    p.illuminant = {0xF6D6, 0x10000, 0xD32D};
    p.creator = signature_of("ADBE");
    bytes out = p.write_header();
    std::u16string neutral = u"neutral.3dl";
    // The terminator is stored as part of the text, which makes 12 units or 24 bytes.
    neutral.push_back(u'\0');
    std::pair<std::uint32_t, bytes> const tags[] = {
        {signature_of("desc"), mluc_bytes("de", "DE", neutral)},
        {signature_of("cprt"), mluc_bytes("en", "US", u"Copyright 2020 Tessaloom. Rights reserved")},
        {signature_of("pseq"), pseq_bytes()},
        {signature_of("A2B0"), a2b0_bytes()},
    };
    // The count here, the table size and the loop bound below must all match the number of entries
    // in tags.
    put32(out, 4);
    std::size_t const table = out.size();
    out.resize(table + 12 * 4, 0);
    for (std::size_t i = 0; i < 4; ++i) {
        // The table lists each tag's own length; the data is padded to 4.
        set32(out, table + 12 * i, tags[i].first);
        set32(out, table + 12 * i + 4, std::uint32_t(out.size()));
        set32(out, table + 12 * i + 8, std::uint32_t(tags[i].second.size()));
        out.insert(out.end(), tags[i].second.begin(), tags[i].second.end());
        pad4(out);
    }
    // As in write, the size comes first and the ID last.
    set32(out, 0, std::uint32_t(out.size()));
    stamp_profile_id(out);
    return out;
}

} // namespace

// Built on the first call and then shared; the reference stays valid until the program shuts down.
// To change the profile, read it into a profile object or copy the bytes.
bytes const& template_data()
{
    static bytes const data = build_template();
    return data;
}

} // namespace icc
} // namespace tl
