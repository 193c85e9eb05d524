#pragma once

// Camera RAW decoding through LibRaw with the program's load flags. This
// header names neither LibRaw nor FreeImage types, so the FreeImage side can
// use it without the two libraries' headers meeting.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tl {

// Load flag bits of the RAW format beyond FreeImage's own RAW_* bits.
enum raw_load_flags : int
{
    RAW_FBDD_OFF = 0x10,
    RAW_FBDD_LIGHT = 0x20,
    RAW_FBDD_FULL = 0x40,
    RAW_DENOISE_100 = 0x80,
    RAW_DENOISE_150 = 0x100,
    RAW_DENOISE_180 = 0x200,
};

namespace raw {

// FreeImage's bit values, repeated here so this header stays free of it.
constexpr int flag_preview = 0x1;
constexpr int flag_display = 0x2;
constexpr int flag_halfsize = 0x4;
constexpr int flag_unprocessed = 0x8;
constexpr int flag_no_pixels = 0x8000;

// The input: FreeImage's I/O callbacks with plain types.
struct input
{
    unsigned (*read)(void* buffer, unsigned size, unsigned count, void* handle) = nullptr;
    int (*seek)(void* handle, long offset, int origin) = nullptr;
    long (*tell)(void* handle) = nullptr;
    void* handle = nullptr;
};

enum class mode
{
    header_only,
    unprocessed,
    embedded_preview,
    processed_8,
    processed_16,
};

struct settings
{
    int fbdd_noiserd = -1;   // -1: LibRaw's default
    float threshold = -1.f;  // below 0: LibRaw's default
    bool half_size = false;
    mode decode_mode = mode::processed_16;
};

settings settings_from_flags(int flags);

// A decoded result, rows top first.
struct image
{
    enum class kind
    {
        none,
        header_rgb16,  // sizes only
        rgb16,         // R, G, B 16-bit samples
        bgr8,          // B, G, R bytes
        gray16,        // unprocessed sensor values
        encoded,       // an embedded preview file (JPEG, ...) in `encoded`
    };
    kind type = kind::none;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> encoded;
    bool encoded_is_jpeg = false;
    std::vector<uint8_t> icc;
    std::vector<std::pair<std::string, std::string>> comments;  // "Raw.*" keys
    std::vector<uint8_t> preview_for_metadata;  // embedded preview file whose EXIF the result takes
    std::string error;  // the failure text when type is none
};

// True when the stream holds a RAW file (signature, else LibRaw).
bool validate(const input& in);

// Decodes with the flag word's mode and settings.
image decode(const input& in, int flags);

} // namespace raw
} // namespace tl
