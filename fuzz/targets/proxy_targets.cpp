// AI proxy replies: the reply check and the image a reply carries.
#include "fuzz_targets.h"

#include "api_proxy.h"
#include "handle.h"

#include "tl/net/json_utils.h"

namespace vireo_fuzz {

std::string proxy_reply(const std::uint8_t* data, std::size_t size)
{
    static tl::api_proxy::api_proxy* service = new tl::api_proxy::api_proxy;
    const QByteArray body(reinterpret_cast<const char*>(data), int(size));
    tl::json_utils::check_base_derived_object_reply(body, tl::api_proxy::api_proxy::proxy_reply_fields("texts"));
    const auto checked =
        tl::json_utils::check_base_derived_object_reply(body, tl::api_proxy::api_proxy::proxy_reply_fields("images"));
    if (!checked.valid || !checked.ok)
        return {};
    tl::api_proxy::handle h(service);
    service->take_image_reply(&h, checked.object);
    // Exactly one outcome: a picture with pixels, or a marked error.
    const bool failed = h.error != tl::api_proxy::ApiError::no_error;
    const bool pictured = h.result_image && h.result_image->bitmap && h.result_image->width() > 0;
    if (failed == pictured)
        return failed ? "an error and a picture" : "a success without a picture";
    return {};
}

} // namespace vireo_fuzz
