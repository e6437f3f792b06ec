#pragma once
// The local relay: an HTTP proxy on 127.0.0.1, guarded by a password, that opens every upstream
// connection through the chosen network adapter with the chosen DNS, for the helper programs
// that cannot bind their connections themselves.

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "jvr_engine/dns/choice.hpp"
#include "jvr_engine/net/route.hpp"

namespace jvr_tools::relay {

// The route and DNS choice in force now, asked for each connection.
using RouteSource = std::function<
    std::pair<std::optional<jvr_engine::net::Route>, std::optional<jvr_engine::dns::DnsChoice>>()>;

class Relay {
 public:
  static std::expected<std::unique_ptr<Relay>, std::error_code> start(RouteSource source);
  ~Relay();
  Relay(const Relay&) = delete;
  Relay& operator=(const Relay&) = delete;

  // "http://jvr:<password>@127.0.0.1:<port>"
  std::string url() const;
  std::uint16_t port() const;
  const std::string& password() const;
  // Ends every open connection: they were made through the route that was in force.
  void route_changed();

  struct Impl;

 private:
  explicit Relay(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace jvr_tools::relay
