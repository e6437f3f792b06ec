#include "jvr_browser/capture.hpp"
#include "kiln_text/ascii.hpp"
#include "skerrydownloadmanager/settings/network.hpp"

namespace skerrydownloadmanager::settings {
namespace {

using kiln_text::ascii_lower;

std::string_view without_leading_slashes(std::string_view path) {
  while (path.starts_with('/'))
    path.remove_prefix(1);
  return path;
}

// A pattern without a scheme is for its host whatever the scheme; one that names a scheme keeps
// to it, and a pattern for http is also good for https.
bool scheme_allowed(std::string_view pattern_scheme, std::string_view address_scheme) {
  if (pattern_scheme.empty()) return true;
  if (pattern_scheme == "http") return address_scheme == "http" || address_scheme == "https";
  return pattern_scheme == address_scheme;
}

// "files" covers "files" and "files/…", never "filesXYZ".
bool path_covers(std::string_view prefix, std::string_view path) {
  if (!path.starts_with(prefix)) return false;
  return prefix.empty() || prefix.ends_with('/') || path.size() == prefix.size() ||
         path[prefix.size()] == '/';
}

}  // namespace

std::optional<std::pair<std::string, std::string>> Settings::site_login(
    const std::vector<SiteLogin>& logins, const jvr_engine::url::Url& address) {
  if (address.host().empty()) return std::nullopt;
  const std::string host = ascii_lower(address.host());
  const std::string_view path = without_leading_slashes(address.path());
  for (const auto& login : logins) {
    std::string_view rest = kiln_text::trim_ascii(login.site);
    std::string scheme;
    if (const auto sep = rest.find("://"); sep != std::string_view::npos) {
      scheme = ascii_lower(rest.substr(0, sep));
      rest.remove_prefix(sep + 3);
    }
    const auto slash = rest.find('/');
    const std::string_view site = rest.substr(0, slash);
    const std::string_view prefix =
        slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (!scheme_allowed(scheme, address.scheme())) continue;
    if (!jvr_browser::capture::host_matches(host, site)) continue;
    if (!path_covers(without_leading_slashes(prefix), path)) continue;
    return std::pair(login.user, login.password);
  }
  return std::nullopt;
}

}  // namespace skerrydownloadmanager::settings
