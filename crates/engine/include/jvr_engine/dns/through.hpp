#pragma once
// How the resolver reaches DNS servers: every connection through the run's route, over TCP.

#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>
#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <stop_token>

#include "jvr_engine/net/net_error.hpp"
#include "jvr_engine/net/route.hpp"
#include "jvr_platform/io_error.hpp"

namespace jvr_engine::dns {

class Through {
 public:
  explicit Through(net::Route route);

  // Bounded by the limit, or by 10 s without one; the stream has no-delay set.
  asio::awaitable<std::expected<asio::ip::tcp::socket, net::ConnectError>> connect_tcp(
      asio::ip::tcp::endpoint server,
      std::optional<std::chrono::steady_clock::duration> limit) const;
  // DNS over UDP is never asked: this always fails.
  jvr_platform::IoError bind_udp() const;

  const net::Route& route() const { return route_; }
  // Stops the background work of every copy once the last copy is gone. A token, since that work
  // blocks on threads of the blocking pool.
  std::stop_token stop_token() const { return tasks_->stop.get_token(); }

 private:
  struct Tasks {
    std::stop_source stop;
    ~Tasks() { stop.request_stop(); }
  };
  net::Route route_;
  std::shared_ptr<Tasks> tasks_;
};

}  // namespace jvr_engine::dns
