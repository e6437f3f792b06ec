/*
 * Opens TCP connections that follow a route, and converts addresses between the engine's types and
 * Asio's. tcp_connect first lets the route refuse the target, then ties the socket to the route's
 * adapter if it has one, and only then connects. A refusal by the route comes back with its
 * NetError, while a system failure carries just the I/O error.
 */
#include "jvr_engine/net/connect.hpp"

#include <asio/error.hpp>
#include <asio/redirect_error.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <optional>
#include <system_error>

namespace jvr_engine::net {

namespace {

// Asio reports system errors in a category of its own, which std::errc does not match.
ConnectError io_failure(const std::error_code& code) {
  // In these two categories the value is a plain errno. Other codes keep their own category and
  // message, since their numbers mean something else.
  if (code.category() == asio::system_category() || code.category() == std::system_category()) {
    return ConnectError{jvr_platform::IoError::from_errno(code.value()), std::nullopt};
  }
  return ConnectError{jvr_platform::IoError::with(code, code.message()), std::nullopt};
}

}  // namespace

asio::ip::address to_asio(const IpAddr& ip) {
  if (const auto* v4 = ip.v4()) return asio::ip::address_v4(v4->octets);
  return asio::ip::address_v6(ip.v6()->octets);
}

IpAddr from_asio(const asio::ip::address& ip) {
  if (ip.is_v4()) return Ipv4Addr{ip.to_v4().to_bytes()};
  return Ipv6Addr{ip.to_v6().to_bytes()};
}

asio::awaitable<std::expected<asio::ip::tcp::socket, ConnectError>> tcp_connect(
    asio::ip::tcp::endpoint target, Route route) {
  const IpAddr ip = from_asio(target.address());
  if (auto allowed = route.check(ip); !allowed) {
    co_return std::unexpected(ConnectError::refused(allowed.error()));
  }
  asio::ip::tcp::socket socket(co_await asio::this_coro::executor);
  std::error_code code;
  const auto* bound = route.get_if<Route::Bound>();
  if (bound != nullptr && bound->binding && !ip.is_loopback()) {
    // Pinning needs a native handle, so the socket is opened here in the target's family.
    // async_connect then uses the open socket as it is.
    socket.open(target.protocol(), code);
    if (code) co_return std::unexpected(io_failure(code));
    if (auto pinned = bound->binding->pin(socket.native_handle(), ip.family()); !pinned) {
      co_return std::unexpected(ConnectError{pinned.error(), std::nullopt});
    }
    socket.non_blocking(true, code);
    if (code) co_return std::unexpected(io_failure(code));
  }
  // A socket that is not open yet is opened by the connect itself, unbound.
  co_await socket.async_connect(target, asio::redirect_error(asio::use_awaitable, code));
  if (code) co_return std::unexpected(io_failure(code));
  co_return std::move(socket);
}

}  // namespace jvr_engine::net
