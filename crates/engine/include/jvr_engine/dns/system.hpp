#pragma once

#include <asio/awaitable.hpp>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "jvr_engine/net/ip.hpp"

namespace jvr_engine::dns {

// Asks the operating system's resolver, on a blocking worker: the addresses in the system's
// order, or the system's error text. A cancelled wait leaves the worker to finish alone.
asio::awaitable<std::expected<std::vector<net::IpAddr>, std::string>> system(std::string host,
                                                                             std::uint16_t port);

}  // namespace jvr_engine::dns
