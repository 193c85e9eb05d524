#pragma once

// The toolkit's own reader and writer of binary ICC profiles (version 4
// layout), as far as its built-in template needs: multi-localised texts, an
// A2B0 lutAToBType with a 16-bit colour table, every other tag as raw bytes.
// A profile that fails a check is reported to the caller, never trusted.

#include <QDateTime>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tl {

class lut_rgba_variable;

namespace icc {

using bytes = std::vector<unsigned char>;

// Signatures are the four bytes as they stand in the file, read big-endian
// ("desc" is 0x64657363).
constexpr std::uint32_t signature_of(char const (&s)[5])
{
    return std::uint32_t(std::uint8_t(s[0])) << 24 | std::uint32_t(std::uint8_t(s[1])) << 16 |
           std::uint32_t(std::uint8_t(s[2])) << 8 | std::uint32_t(std::uint8_t(s[3]));
}

struct tag
{
    std::uint32_t signature = 0;
    virtual ~tag();
};

// A tag kept as its whole data element, type signature included.
struct generic_tag : tag
{
    bytes data;
};

// lutAToBType ("mAB ") whose colour table can be replaced.
struct a2b0_tag : generic_tag
{
    std::uint32_t clut_offset = 0; // from the tag start to its colour table
    std::uint8_t channels = 0;     // inputs, equal to outputs

    // Rewrites the 16-bit table entries from the look-up table (edge n must
    // match the grid; 3 channels only; values clamped to 0..1). False with
    // the reason in error when the table does not fit; nothing is changed then.
    bool replace_lut(lut_rgba_variable const& lut, std::string* error = nullptr);
};

struct mluc_record
{
    std::array<unsigned char, 2> language{};
    std::array<unsigned char, 2> country{};
    std::u16string text;
};

// multiLocalizedUnicodeType ("mluc").
struct mluc_tag : tag
{
    std::array<unsigned char, 4> type_signature{{'m', 'l', 'u', 'c'}};
    std::uint32_t reserved = 0;
    std::uint32_t record_count = 0;
    std::uint32_t record_size = 12;
    std::vector<mluc_record> records;
};

class profile
{
public:
    // Reads the size bytes at data: header, then the tag table. 0 on
    // success; otherwise -1, with the reason in error(), and nothing of the
    // profile is to be used.
    int read(unsigned char const* data, std::size_t size);
    std::string const& error() const { return error_; }

    // The whole profile with a new size, tag table and MD5 profile ID.
    bytes write() const;

    // Date and time fields from the moment in UTC.
    void set_timestamp(QDateTime const& moment);

    // Header fields.
    std::uint32_t size = 0;
    std::uint32_t cmm_type = 0;
    std::uint32_t version = 0;
    std::uint32_t device_class = 0;
    std::uint32_t colour_space = 0;
    std::uint32_t connection_space = 0;
    std::array<std::uint16_t, 6> date_time{}; // year, month, day, hours, minutes, seconds
    std::uint32_t platform = 0;
    std::uint32_t flags = 0;
    std::uint32_t manufacturer = 0;
    std::uint32_t model = 0;
    std::uint64_t attributes = 0;
    std::uint32_t rendering_intent = 0;
    std::array<std::int32_t, 3> illuminant{}; // s15.16
    std::uint32_t creator = 0;
    std::array<unsigned char, 16> profile_id{};

    std::shared_ptr<mluc_tag> description;
    std::shared_ptr<mluc_tag> copyright;
    std::shared_ptr<a2b0_tag> a2b0;
    std::vector<std::shared_ptr<tag>> tags; // in the order of the tag table

    // Pieces of read and write; the readers check against the profile's end.
    bool read_header(unsigned char const* data);
    bool read_tag_table(unsigned char const* data, unsigned char const* table);
    std::shared_ptr<mluc_tag> read_mluc_tag(std::uint32_t signature, unsigned char const* data, std::uint32_t offset);
    std::shared_ptr<a2b0_tag> read_a2b0_tag(std::uint32_t signature, unsigned char const* data, std::uint32_t offset,
                                            std::uint32_t size);
    std::shared_ptr<generic_tag> read_generic_tag(std::uint32_t signature, unsigned char const* data,
                                                  std::uint32_t offset, std::uint32_t size);
    bytes write_header() const;
    static bytes write_generic_tag(std::shared_ptr<generic_tag> const& t);
    static bytes write_mluc_tag(std::shared_ptr<mluc_tag> const& t);

private:
    bool fail(std::string text);

    std::size_t end_ = 0; // bytes of the profile being read
    std::string error_;
};

// The built-in template: a version 4.0 RGB device link of 30,256 bytes with
// the tags "desc", "cprt", "pseq" and "A2B0" (a 17-point identity table).
bytes const& template_data();

} // namespace icc
} // namespace tl
