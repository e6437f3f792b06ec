/*
 * Opens TCP connections along one fixed route, each within a time limit, and turns down UDP.
 */
#include "jvr_engine/dns/through.hpp"

#include <system_error>
#include <utility>

#include "jvr_engine/net/connect.hpp"
#include "jvr_engine/rt/runtime.hpp"

namespace jvr_engine::dns {

Through::Through(net::Route route) : route_(std::move(route)), tasks_(std::make_shared<Tasks>()) {}

asio::awaitable<std::expected<asio::ip::tcp::socket, net::ConnectError>> Through::connect_tcp(
    asio::ip::tcp::endpoint server,
    std::optional<std::chrono::steady_clock::duration> limit) const {
  const auto bound = limit.value_or(std::chrono::seconds(10));
  // Two layers come back: an empty outer value means that the limit passed (10 s when none was
  // given), an error inside it is the connect's own.
  auto connected = co_await rt::with_timeout(net::tcp_connect(server, route_), bound);
  if (!connected) {
    co_return std::unexpected(
        net::ConnectError{jvr_platform::IoError::with(std::make_error_code(std::errc::timed_out),
                                                      "TCP connect timed out"),
                          std::nullopt});
  }
  if (!*connected) co_return std::unexpected(connected->error());
  asio::ip::tcp::socket socket = std::move(**connected);
  std::error_code code;
  // Sends small messages at once instead of holding them back to be merged. If the option cannot
  // be set, the connect counts as failed and the socket closes on return.
  socket.set_option(asio::ip::tcp::no_delay(true), code);
  if (code) {
    co_return std::unexpected(
        net::ConnectError{jvr_platform::IoError::from_errno(code.value()), std::nullopt});
  }
  co_return std::move(socket);
}

// Opens nothing and returns an error every time.
jvr_platform::IoError Through::bind_udp() const {
  return jvr_platform::IoError::with(std::make_error_code(std::errc::operation_not_supported),
                                     "JVR asks DNS over TCP only");
}

}  // namespace jvr_engine::dns
