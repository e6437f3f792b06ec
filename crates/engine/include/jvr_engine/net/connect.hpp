#pragma once
// Opening TCP connections through a route. Include only where asynchronous code is written: this
// header brings Asio with it.

#include <asio/awaitable.hpp>
#include <asio/ip/address.hpp>
#include <asio/ip/tcp.hpp>
#include <expected>

#include "jvr_engine/net/ip.hpp"
#include "jvr_engine/net/net_error.hpp"
#include "jvr_engine/net/route.hpp"

namespace jvr_engine::net {

asio::ip::address to_asio(const IpAddr& ip);
IpAddr from_asio(const asio::ip::address& ip);

// A TCP connection to the target through the route. A target the route refuses fails before
// anything is sent; through a bound route every target but this computer's loopback is reached
// from the adapter. Sets no time limit of its own: callers bound it (rt::with_timeout).
asio::awaitable<std::expected<asio::ip::tcp::socket, ConnectError>> tcp_connect(
    asio::ip::tcp::endpoint target, Route route);

}  // namespace jvr_engine::net
