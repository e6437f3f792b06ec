#pragma once
// Which local addresses the remote control listens on, the order they are shown in, and
// which Host names a request may carry.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "jvr_engine/net/adapters.hpp"
#include "jvr_engine/net/ip.hpp"

namespace jvr_remote::addrs {

using jvr_engine::net::IpAddr;

// IPv4 before IPv6, then octet by octet.
bool less(const IpAddr& a, const IpAddr& b);

// The addresses to listen on for a listen text: empty text, every private address of every
// adapter; an IP address (IPv6 with or without brackets), that one when it is loopback or an
// adapter holds it; else every address of the adapters of that name. Sorted, no duplicates.
std::vector<IpAddr> chosen(std::string_view listen,
                           std::span<const jvr_engine::net::Adapter> adapters);
// A private IPv4 or unique-local IPv6 address.
bool is_local_network(const IpAddr& ip);
// 0 to 5, lower shown first: 192.x, 10.x, 172.16/12, other IPv4, IPv6, loopback.
std::uint8_t rank(const IpAddr& ip);
// The computer's name in lower case, read anew each call; none when unknown.
std::optional<std::string> host_name();
// The host part of a Host header value: without its port, an IPv6 address with its brackets.
std::string host_of(std::string_view value);
// IP literals, "localhost", the extra names and the host name with a local suffix.
bool host_allowed(std::string_view host, std::span<const std::string> extra);

}  // namespace jvr_remote::addrs
