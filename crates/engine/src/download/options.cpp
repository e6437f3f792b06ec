/*
 * Derives the settings that downloads use from the raw options, applying limits and exceptions on
 * the way.
 */
#include "jvr_engine/download/options.hpp"

#include <algorithm>

namespace jvr_engine::download {

std::uint32_t Options::connections() const {
  // Out-of-range counts are pulled in: 0 becomes 1 and 500 becomes 128. ftp uses the same clamped
  // value as its idle limit.
  return std::clamp<std::uint32_t>(connection_count, 1, 128);
}

bool Options::site_agent() const {
  return auto_agent || user_agent == kLegacyAgent;
}

ftp::SiteOptions Options::ftp() const {
  return ftp::SiteOptions{.dns = dns,
                          .pins = pins,
                          .roots = roots,
                          .route = route,
                          .connect_timeout = connect_timeout,
                          .read_timeout = read_timeout,
                          .idle_limit = connections(),
                          .passive = ftp_passive};
}

std::optional<std::uint64_t> Options::cap() const {
  // A cap of 0 counts as no cap, and a request with a post has none either.
  if (byte_cap && *byte_cap > 0 && !post) return byte_cap;
  return std::nullopt;
}

}  // namespace jvr_engine::download
