/*
 * Builds a site's help page address, dropping trailing slashes first; the lookup beside it finds
 * nothing for any text.
 */
#include "jvr_crash/github/github.hpp"

namespace jvr_crash::github {

std::optional<Found> find(std::string_view) {
  return std::nullopt;
}

std::string new_issue_url(std::string_view site) {
  while (site.ends_with('/'))
    site.remove_suffix(1);
  return std::string(site) + "/help.html#support";
}

}  // namespace jvr_crash::github
