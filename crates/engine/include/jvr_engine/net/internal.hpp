#pragma once
// Whether an address leads into this computer or the user's own network rather than the
// Internet: the test that keeps outside input from sending requests to routers and printers.

#include <string_view>

#include "jvr_engine/net/ip.hpp"

namespace jvr_engine::net {

// This computer, a private, shared, link-local, benchmark, multicast or reserved network, and
// the IPv6 forms that carry such an IPv4 address.
bool internal(const IpAddr& ip);
// A host as an address writes it: a name without a dot or under a local-only suffix, an
// internal IP address (IPv6 in brackets or bare), or no host at all.
bool internal_host(std::string_view host);

}  // namespace jvr_engine::net
