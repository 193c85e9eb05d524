// Toolkit readers: JSON, packets, ExifTool replies.
#include "fuzz_targets.h"

#include "tl/files/exiftool.h"
#include "tl/net/json.h"
#include "tl/net/packet.h"

namespace vireo_fuzz {

// Compares written forms only, never the input itself, since spacing or number notation may change
// on the first write.
std::string json(const std::uint8_t* data, std::size_t size)
{
    const tl::string text(reinterpret_cast<const char*>(data), size);
    tl::string error;
    const tl::json::value v = tl::json::interpret(text, &error);
    // A failed read must leave a null value; the round trip is then skipped.
    if (!error.empty())
        return v.is_null() ? std::string() : "a failed read gave a value";
    // What the writer writes reads back and writes the same again.
    for (bool indented : {false, true}) {
        // Each layout makes its own round trip, and the quoted excerpt stops at 200 characters.
        const tl::string written = v.to_json(indented);
        const tl::json::value again = tl::json::interpret(written, &error);
        if (!error.empty())
            return "written text does not read back: " + error + ": " + written.substr(0, 200);
        if (again.to_json(indented) != written)
            return "written text reads back different: " + written.substr(0, 200);
    }
    return {};
}

// Goes on even when the input was refused: whatever the packet then holds must still serialize to
// bytes that read back and serialize the same.
std::string packet(const std::uint8_t* data, std::size_t size)
{
    tl::packet p;
    const bool whole = p.deserialize(std::string(reinterpret_cast<const char*>(data), size));
    // The results are dropped; the calls only have to survive.
    p.describe(true, false);
    p.count_elements();
    const std::string bytes = p.serialize();
    tl::packet again;
    if (!again.deserialize(bytes))
        return "serialized packet does not read back";
    if (again.serialize() != bytes)
        return "serialized packet reads back different";
    (void)whole;
    return {};
}

// Checks no result, so only a crash or a sanitizer report can fail it.
std::string exiftool_reply(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    for (bool bare : {false, true})
        tl::exiftool::parse_reply(bytes, bare);
    return {};
}

} // namespace vireo_fuzz
