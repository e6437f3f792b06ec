/*
 * Decides which names count as local, which addresses a route leaves usable, and how IPv4 moves
 * ahead while the order within each family stays.
 */
#include "jvr_engine/dns/rules.hpp"

#include <algorithm>
#include <array>

namespace jvr_engine::dns {

bool local_name(std::string_view host) {
  // A fully qualified "nas." is treated like "nas". An empty host, or one of dots only, ends up
  // without a dot and counts as local.
  while (!host.empty() && host.back() == '.')
    host.remove_suffix(1);
  if (host.find('.') == std::string_view::npos) return true;
  constexpr std::array<std::string_view, 5> kPrivate = {"localhost", "local", "lan", "home.arpa",
                                                        "internal"};
  for (auto suffix : kPrivate) {
    if (host == suffix) return true;
    // The dot before the suffix is required: "tv.lan" is local, "my.wlan" is not. The comparison
    // is case-sensitive, so the host must arrive in lower case.
    if (host.size() > suffix.size() && host.ends_with(suffix) &&
        host[host.size() - suffix.size() - 1] == '.') {
      return true;
    }
  }
  return false;
}

std::expected<std::vector<net::IpAddr>, DnsError> reachable(const std::vector<net::IpAddr>& ips,
                                                            const net::Route& route) {
  auto kept = route.keep(ips);
  // An empty input is no error and comes back empty.
  if (!ips.empty() && kept.empty()) {
    auto refused = route.check(ips.front());
    if (!refused) return std::unexpected(DnsError::Adapter{refused.error()});
    // keep and check agree, so this is not reached; keep the first address rather than fail.
    kept.push_back(ips.front());
  }
  return kept;
}

void ipv4_first(std::vector<net::IpAddr>& ips) {
  std::stable_partition(ips.begin(), ips.end(), [](const net::IpAddr& ip) { return ip.is_v4(); });
}

void ipv4_first(std::vector<net::SocketAddr>& addresses) {
  std::stable_partition(addresses.begin(), addresses.end(), [](const net::SocketAddr& address) {
    return address.ip.find(':') == std::string::npos;
  });
}

}  // namespace jvr_engine::dns
