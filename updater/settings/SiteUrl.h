#pragma once
// The update site's base address as the settings give it, made into a base address.
#include <string>

namespace SiteUrl {

// A value that starts with a scheme ("https://", "http://" in any letter case) is kept;
// any other gets "http://" in front, and a "/" behind when it lacks one.
std::string Normalize(std::string value);

}  // namespace SiteUrl
