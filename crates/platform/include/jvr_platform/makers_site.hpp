#pragma once
// The makers' web site, a deployment value set when the build is configured.

#include <optional>
#include <string>

namespace jvr_platform {

// "https://host" without a trailing slash; none in a build configured without a site, which
// then asks no site of the makers for anything.
std::optional<std::string> makers_site();

// The site's host name; none without a site.
std::optional<std::string> makers_host();

}  // namespace jvr_platform
