/*
 * Answers version queries from one constant table of component names and revisions, built on first
 * use.
 */
#include "tl/app/git_version.h"

namespace git_version {

namespace {

std::map<std::string, std::string> const& table()
{
    static std::map<std::string, std::string> const components = {
        {"application", "012da85"},
        {"tl_infrastructure", "d43d096"},
        {"tl_toolkit", "01ab95a"},
    };
    return components;
}

} // namespace

// at() throws when the key is missing, so the table must keep its "application" entry.
std::string version() { return table().at("application"); }

std::map<std::string, std::string> versions() { return table(); }

std::string versions_formatted()
{
    std::string text;
    for (auto const& entry : table())
        text += "Component: " + entry.first + "\tVersion: " + entry.second + "\n";
    return text;
}

} // namespace git_version
