#pragma once
// Which of a name's addresses accepts a connection first.

#include <asio/awaitable.hpp>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "jvr_engine/net/ip.hpp"
#include "jvr_engine/net/route.hpp"

namespace jvr_engine::dns {

// A staggered connect race: a new attempt every 250 ms, or as soon as one fails, all within
// 3 s. The winner's position, or none.
asio::awaitable<std::optional<std::size_t>> race(std::vector<net::IpAddr> ips, net::Route route,
                                                 std::uint16_t port);

// The addresses with the winner first: the host's remembered winner, else the race's; a winner
// is remembered (again). Without one the order stays.
asio::awaitable<std::vector<net::IpAddr>> reachable_first(std::string host,
                                                          std::vector<net::IpAddr> ips,
                                                          net::Route route, std::uint16_t port);

}  // namespace jvr_engine::dns
