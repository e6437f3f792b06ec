#pragma once
// One listening socket that serves HTTPS and answers plain HTTP with a redirect.

#include <asio/ip/tcp.hpp>
#include <asio/ssl/context.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "jvr_http/http.hpp"

namespace jvr_remote::tls {

using HostCheck = std::function<bool(std::string_view host)>;

inline constexpr std::size_t kMaxLive = 64;
// Places no stranger takes: connections on which a paired device showed itself.
inline constexpr std::size_t kKeptForKnown = 16;
// Slow connections from one address (an IPv6 /64) on which no paired device has shown itself
// yet; beyond them newcomers take the places of the oldest.
inline constexpr std::size_t kStrangersPerAddress = 8;
inline constexpr auto kFirstStep = std::chrono::seconds(10);
inline constexpr auto kIdle = std::chrono::seconds(60);
inline constexpr std::size_t kPlainHead = 8192;
inline constexpr unsigned char kHandshake = 0x16;

// The answer to a plain-HTTP request head: a redirect to the HTTPS address at the listening
// port when the Host is allowed, else a bare 400.
std::string redirect_answer(std::string_view head, const HostCheck& check, std::uint16_t port);

class Listener {
 public:
  // Serves the listening socket on its executor until stop.
  static std::shared_ptr<Listener> start(asio::ip::tcp::acceptor acceptor,
                                         std::shared_ptr<asio::ssl::context> context,
                                         HostCheck check,
                                         std::shared_ptr<const jvr_http::Router> router);
  // Closes the listening socket before it returns, so that the port can be bound again at
  // once; connections already accepted run on. Never call it from a runtime thread.
  void stop();

  struct Loop;
  explicit Listener(std::shared_ptr<Loop> loop) : loop_(std::move(loop)) {}

 private:
  std::shared_ptr<Loop> loop_;
};

}  // namespace jvr_remote::tls
