#include "jvr_engine/download/scoping.hpp"

#include <cstdint>

#include "jvr_engine/sites/mediafire.hpp"
#include "jvr_engine/sites/sites.hpp"

namespace jvr_engine::download {
namespace {

// The written port, else the scheme's default; none for schemes without one.
std::optional<std::uint16_t> port_of(const url::Url& address) {
  if (address.port()) return address.port();
  if (const std::uint16_t known = url::default_port(address.scheme())) return known;
  return std::nullopt;
}

bool same_place(const url::Url& from, const url::Url& to) {
  if (from.host() == to.host() && port_of(from) == port_of(to)) return true;
  return sites::same_party(from, to);
}

}  // namespace

http::Headers scoped_headers(const http::Headers& headers, const url::Url& from,
                             const url::Url& to) {
  const bool same = same_place(from, to);
  const bool kept = from.scheme() == "https" ? to.scheme() == "https" && same : same;
  http::Headers scoped = headers;
  if (!kept) {
    scoped.remove("Cookie");
    scoped.remove("Authorization");
    scoped.remove("Proxy-Authorization");
  }
  return scoped;
}

std::optional<Origin> origin_of(const url::Url& address, const http::Headers& headers,
                                const url::Url& final_address, bool has_unlocker) {
  // The unlocker gives fresh links itself.
  if (has_unlocker) return std::nullopt;
  if (address.str() != final_address.str()) return Origin{address, headers};
  const auto key = sites::mediafire::file_key(final_address);
  if (!key) return std::nullopt;
  auto page = sites::mediafire::file_page(final_address, *key);
  if (!page) return std::nullopt;
  http::Headers scoped = scoped_headers(headers, address, *page);
  return Origin{std::move(*page), std::move(scoped)};
}

}  // namespace jvr_engine::download
