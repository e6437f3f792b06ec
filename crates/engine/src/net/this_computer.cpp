/*
 * Tells whether a host names this computer, by the word localhost or a loopback address, without
 * resolving anything.
 */
#include "jvr_engine/net/this_computer.hpp"

#include <algorithm>

#include "jvr_engine/net/ip.hpp"
#include "kiln_text/ascii.hpp"

namespace jvr_engine::net {

bool is_this_computer(std::string_view host) {
  const auto first = host.find_first_not_of("[]");
  if (first == std::string_view::npos) return false;
  // For "[::1]" first is 1 and the last kept position is 3, so the length is 3 and "::1" remains.
  host = host.substr(first, host.find_last_not_of("[]") - first + 1);
  constexpr std::string_view kLocalhost = "localhost";
  if (kiln_text::same_ascii(host, kLocalhost)) return true;
  const auto ip = IpAddr::parse(host);
  return ip && ip->is_loopback();
}

}  // namespace jvr_engine::net
