/*
 * Reduces an origin or referer to the host that posts are counted under, without port, path or
 * case; control and non-ASCII bytes are refused before the parser sees them.
 */
#include "jvr_cnl/cnl.hpp"
#include "jvr_engine/url/url.hpp"
#include "kiln_text/ascii.hpp"

namespace jvr_cnl {

std::optional<std::string> site(std::string_view value) {
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte != '\t' && (byte < 0x20 || byte > 0x7E)) return std::nullopt;
  }
  const auto url = jvr_engine::url::Url::parse(value);
  if (!url || (url->scheme() != "http" && url->scheme() != "https")) return std::nullopt;
  if (url->host().empty()) return std::nullopt;
  return kiln_text::ascii_lower(url->host());
}

}  // namespace jvr_cnl
