#pragma once

#include <map>
#include <string>

// The source revision each component of the program was built from.
namespace git_version {

std::string version();
std::map<std::string, std::string> versions();
std::string versions_formatted();

} // namespace git_version
