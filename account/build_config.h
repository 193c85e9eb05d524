#pragma once

// Values fixed by the build: where the maker lives on the web and where its
// services answer. Kept in one place so a release build changes them here.
namespace vireo::build_config {

inline constexpr const char* organization_name = "Tessaloom";
inline constexpr const char* organization_domain = "tessaloom.com";
inline constexpr const char* application_name = "Vireo";
inline constexpr const char* application_version = "1.7.5";
inline constexpr const char* account_service_root = "https://loomhub.tessaloom.com";
inline constexpr const char* ai_proxy_root = "https://aiproxy.tessaloom.com/v1";

} // namespace vireo::build_config
