#pragma once
// Trying out a DNS choice before it is saved.

#include <asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "jvr_engine/dns/choice.hpp"
#include "jvr_engine/dns/dns_error.hpp"
#include "jvr_engine/net/ip.hpp"
#include "jvr_engine/net/route.hpp"

namespace jvr_engine::dns {

struct Tested {
  // Setting up the resolver included, handshakes with the DNS server too.
  std::chrono::steady_clock::duration elapsed{};
  std::vector<net::IpAddr> addresses;  // in the order the look-up gave them
};

// Looks the host up through exactly this choice and route: no local-name rule, no reachability
// filter, no check of the route beforehand, so that a fault of the choice shows.
asio::awaitable<std::expected<Tested, DnsError>> test(
    DnsChoice choice, std::string host, std::vector<std::vector<std::uint8_t>> extra_roots,
    net::Route route);

}  // namespace jvr_engine::dns
