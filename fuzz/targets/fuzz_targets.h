#pragma once

// One entry per parser that reads outside bytes. Each takes any bytes, must
// never crash, hang or touch memory it does not own, and returns what went
// wrong in a way no sanitizer sees (an image reported without pixels, a
// reader that cannot read back what its writer wrote); empty when all is well.
// The libFuzzer harnesses and the corpus replay test call the same entries.

#include <cstddef>
#include <cstdint>
#include <string>

namespace vireo_fuzz {

using entry = std::string (*)(const std::uint8_t* data, std::size_t size);

std::string json(const std::uint8_t* data, std::size_t size);
std::string packet(const std::uint8_t* data, std::size_t size);
std::string fpng_decode(const std::uint8_t* data, std::size_t size);
std::string prompt_json(const std::uint8_t* data, std::size_t size);
std::string prompt_zip(const std::uint8_t* data, std::size_t size);
std::string prompt_index(const std::uint8_t* data, std::size_t size);
std::string exiftool_reply(const std::uint8_t* data, std::size_t size);
std::string proxy_reply(const std::uint8_t* data, std::size_t size);
std::string image_codec(const std::uint8_t* data, std::size_t size);
std::string image_file(const std::uint8_t* data, std::size_t size);
std::string tllut(const std::uint8_t* data, std::size_t size);
std::string icc_profile(const std::uint8_t* data, std::size_t size);
std::string system_prompt(const std::uint8_t* data, std::size_t size);
std::string quick_start_manifest(const std::uint8_t* data, std::size_t size);
std::string text_reply(const std::uint8_t* data, std::size_t size);
std::string token_info_reply(const std::uint8_t* data, std::size_t size);
std::string visualizer_reply(const std::uint8_t* data, std::size_t size);
std::string account_reply(const std::uint8_t* data, std::size_t size);

struct target
{
    const char* name; // also the folder of its corpus under fuzz/corpus
    entry run;
};

constexpr target all_targets[] = {
    {"json", json},
    {"packet", packet},
    {"fpng_decode", fpng_decode},
    {"prompt_json", prompt_json},
    {"prompt_zip", prompt_zip},
    {"prompt_index", prompt_index},
    {"exiftool_reply", exiftool_reply},
    {"proxy_reply", proxy_reply},
    {"image_codec", image_codec},
    {"image_file", image_file},
    {"tllut", tllut},
    {"icc_profile", icc_profile},
    {"system_prompt", system_prompt},
    {"quick_start_manifest", quick_start_manifest},
    {"text_reply", text_reply},
    {"token_info_reply", token_info_reply},
    {"visualizer_reply", visualizer_reply},
    {"account_reply", account_reply},
};

} // namespace vireo_fuzz
