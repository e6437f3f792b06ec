#include "jvr_platform/makers_site.hpp"

#include <string_view>

#ifndef JVR_MAKERS_SITE
#define JVR_MAKERS_SITE ""
#endif

namespace jvr_platform {

std::optional<std::string> makers_site() {
  std::string_view site = JVR_MAKERS_SITE;
  while (site.ends_with('/'))
    site.remove_suffix(1);
  if (site.empty()) return std::nullopt;
  return std::string(site);
}

std::optional<std::string> makers_host() {
  const auto site = makers_site();
  if (!site) return std::nullopt;
  std::string_view rest = *site;
  if (const auto scheme = rest.find("://"); scheme != std::string_view::npos)
    rest.remove_prefix(scheme + 3);
  rest = rest.substr(0, rest.find_first_of("/:?#"));
  if (rest.empty()) return std::nullopt;
  return std::string(rest);
}

}  // namespace jvr_platform
