#pragma once

namespace tl::api_proxy {

// Where users are sent when the service refuses them.
inline constexpr char const* support_address = "support@tessaloom.com";

// Service codes (positive, copied from replies unchanged) and the client's
// own codes (-100 to -86); 0 is no error. Any int may be stored.
enum class ApiError : int {
    no_error = 0,
    not_initialised = -100,
    schema_error = -99,
    type_not_implemented = -98,
    aspect_ratio_not_supported = -97,
    image_too_small = -96,
    image_too_big = -95,
    too_many_pixels = -94,
    too_many_reference_images = -93,
    empty_prompt = -92,
    wrong_model_type = -91,
    encoding_failed = -90,
    decoding_failed = -89,
    file_error = -88,
    request_timeout = -87,
    network_error = -86,
    service_retry = 700,
    no_image_returned = 704,
};

constexpr bool operator<(ApiError a, int b) { return int(a) < b; }
constexpr bool operator<=(ApiError a, int b) { return int(a) <= b; }
constexpr bool operator>(ApiError a, int b) { return int(a) > b; }
constexpr bool operator>=(ApiError a, int b) { return int(a) >= b; }
constexpr bool operator==(ApiError a, int b) { return int(a) == b; }
constexpr bool operator!=(ApiError a, int b) { return int(a) != b; }
constexpr bool operator<(int a, ApiError b) { return a < int(b); }
constexpr bool operator<=(int a, ApiError b) { return a <= int(b); }
constexpr bool operator>(int a, ApiError b) { return a > int(b); }
constexpr bool operator>=(int a, ApiError b) { return a >= int(b); }
constexpr bool operator==(int a, ApiError b) { return a == int(b); }
constexpr bool operator!=(int a, ApiError b) { return a != int(b); }

} // namespace tl::api_proxy
