#pragma once

#include <expected>
#include <string_view>
#include <vector>

#include "jvr_engine/dns/dns_error.hpp"
#include "jvr_engine/net/ip.hpp"
#include "jvr_engine/net/route.hpp"
#include "jvr_engine/net/socket_addr.hpp"

namespace jvr_engine::dns {

// Whether a name stays with the operating system's resolver: single labels and the private
// names (localhost, local, lan, home.arpa, internal and names under them). Expects lower case.
bool local_name(std::string_view host);

// The addresses the route can reach. Answers that exist but are all of the adapter's missing
// family fail with the route's own refusal; an empty answer stays empty.
std::expected<std::vector<net::IpAddr>, DnsError> reachable(const std::vector<net::IpAddr>& ips,
                                                            const net::Route& route);

// IPv4 first, then IPv6, each keeping its order.
void ipv4_first(std::vector<net::IpAddr>& ips);
void ipv4_first(std::vector<net::SocketAddr>& addresses);

}  // namespace jvr_engine::dns
