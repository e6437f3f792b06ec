#pragma once
// One name looked up once, for code that opens its own connections.

#include <asio/awaitable.hpp>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "jvr_engine/dns/choice.hpp"
#include "jvr_engine/dns/dns_error.hpp"
#include "jvr_engine/net/ip.hpp"
#include "jvr_engine/net/route.hpp"

namespace jvr_engine::dns {

// The addresses the route can use, in the order the look-up gave them. IP literals (brackets
// allowed) are checked against the route and asked of nobody. port: what the caller will connect
// to. The host is taken as given: a local name must arrive in lower case to count as one.
// Nothing is kept between calls; callers that need a time limit impose their own.
asio::awaitable<std::expected<std::vector<net::IpAddr>, DnsError>> lookup(
    std::string host, DnsChoice choice, std::uint16_t port,
    std::vector<std::vector<std::uint8_t>> extra_roots, net::Route route);

}  // namespace jvr_engine::dns
