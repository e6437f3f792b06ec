#pragma once
// Whether a proxy answers at all: a proxy auto-config answer lists standbys for a proxy that is
// down. Brings Asio with it.

#include <asio/awaitable.hpp>
#include <chrono>
#include <optional>
#include <string>

#include "jvr_engine/net/route.hpp"

namespace jvr_engine::net {

// Why no TCP connection to the proxy of the address text opens through the route within the
// limit ("connection refused", "no answer in time", "its name has no address", ...); none when
// one opens.
asio::awaitable<std::optional<std::string>> proxy_unreachable(std::string proxy, Route route,
                                                              std::chrono::milliseconds limit);

}  // namespace jvr_engine::net
