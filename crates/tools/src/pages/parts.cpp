/*
 * Splits an http or https address into the host and path segments that the page rules read, and
 * looks up query values on it.
 */
#include "pages/parts.hpp"

#include "kiln_text/ascii.hpp"

namespace jvr_tools::pages {

bool PageParts::has_value(std::string_view name) const {
  if (!address->query()) return false;
  for (const auto& [key, value] : jvr_engine::url::query_pairs(*address->query())) {
    if (key == name && !value.empty()) return true;
  }
  return false;
}

bool page_parts(const jvr_engine::url::Url& address, PageParts& out) {
  if ((address.scheme() != "http" && address.scheme() != "https") || address.host().empty()) {
    return false;
  }
  // The result points back into address and must not outlive it. has_value needs this pointer set.
  out.address = &address;
  out.host = kiln_text::ascii_lower(address.host());
  out.segments.clear();
  std::string_view path = address.path();
  while (!path.empty()) {
    const auto slash = path.find('/');
    const auto piece = path.substr(0, slash);
    // Dropping empty pieces makes "/a//b/" the same two segments as "/a/b".
    if (!piece.empty()) out.segments.push_back(piece);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return true;
}

}  // namespace jvr_tools::pages
