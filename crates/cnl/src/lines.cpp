#include <set>

#include "cnl_log.hpp"
#include "jvr_cnl/crypto.hpp"
#include "jvr_engine/net/internal.hpp"
#include "jvr_engine/url/url.hpp"
#include "kiln_text/space.hpp"

namespace jvr_cnl::crypto {
namespace {

// Decrypted lines end in the zero bytes that filled their last block.
std::string_view trimmed(std::string_view piece) {
  while (true) {
    const std::size_t before = piece.size();
    piece = kiln_text::trim_unicode(piece);
    while (piece.starts_with('\0'))
      piece.remove_prefix(1);
    while (piece.ends_with('\0'))
      piece.remove_suffix(1);
    if (piece.size() == before) return piece;
  }
}

}  // namespace

std::vector<std::string> lines(std::string_view text) {
  std::vector<std::string> kept;
  std::set<std::string, std::less<>> seen;
  std::size_t left_out = 0;
  std::size_t at = 0;
  while (at <= text.size()) {
    std::size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view piece = trimmed(text.substr(at, end - at));
    at = end + 1;
    if (piece.empty()) continue;
    // The engine's parser reads numeric IPv4 forms (hex, octal, one number) as the address
    // they reach, so they cannot slip past the internal test.
    const auto url = jvr_engine::url::Url::parse(piece);
    if (!url || url->opaque()) continue;
    const std::string& scheme = url->scheme();
    if (scheme != "http" && scheme != "https" && scheme != "ftp") continue;
    if (jvr_engine::net::internal_host(url->host())) {
      ++left_out;
      continue;
    }
    if (seen.insert(std::string(piece)).second) kept.emplace_back(piece);
  }
  if (left_out > 0)
    cnl_log().info("Click'n'Load: {} link(s) to this computer or its network left out", left_out);
  return kept;
}

namespace internal {

bool v4(const jvr_engine::net::Ipv4Addr& ip) {
  return jvr_engine::net::internal(jvr_engine::net::IpAddr(ip));
}

}  // namespace internal
}  // namespace jvr_cnl::crypto
