#pragma once
// The name resolver of the engine's HTTP clients.

#include <asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "jvr_engine/dns/attempt.hpp"
#include "jvr_engine/dns/choice.hpp"
#include "jvr_engine/dns/dns_error.hpp"
#include "jvr_engine/net/ip.hpp"
#include "jvr_engine/net/pin.hpp"
#include "jvr_engine/net/route.hpp"
#include "jvr_engine/net/socket_addr.hpp"

namespace jvr_engine::dns {

// Why a resolution failed: a DNS failure, or the operating system's resolver's own error.
class ResolveError {
 public:
  struct Dns {
    DnsError error;
    std::string text() const { return error.text(); }
    bool operator==(const Dns&) const = default;
  };
  struct System {
    std::string message;
    std::string text() const { return message; }
    bool operator==(const System&) const = default;
  };
  using Variant = std::variant<Dns, System>;

  template <class V>
  requires std::is_constructible_v<Variant, V&&> ResolveError(V&& value)
      : value_(std::forward<V>(value)) {}
  ResolveError(DnsError error) : value_(Dns{std::move(error)}) {}

  const Variant& value() const { return value_; }
  template <class V>
  const V* get_if() const {
    return std::get_if<V>(&value_);
  }
  const DnsError* dns() const {
    const auto* dns = get_if<Dns>();
    return dns != nullptr ? &dns->error : nullptr;
  }

  std::string text() const;

  bool operator==(const ResolveError&) const = default;

 private:
  Variant value_;
};

class Resolver {
 public:
  // port: what the answers will be used with. timeout: the connect time-out, nine tenths of
  // which bound each look-up; none leaves look-ups unbounded. Nothing is asked yet.
  Resolver(const std::vector<net::Pin>& pins, std::uint16_t port, DnsChoice choice,
           std::vector<std::vector<std::uint8_t>> extra_roots, net::Route route,
           std::optional<std::chrono::milliseconds> timeout);

  // The addresses to connect to, port 0, the quickest to accept first. attempt: the timed
  // connection attempt this look-up runs in, whose look-up time it adds to; nullptr outside one.
  // The Resolver may go away while a resolution runs.
  asio::awaitable<std::expected<std::vector<net::SocketAddr>, ResolveError>> resolve(
      std::string host, Attempt* attempt = nullptr) const;

  std::optional<std::chrono::nanoseconds> budget() const { return budget_; }

  struct Chosen;

 private:
  std::unordered_map<std::string, std::vector<net::IpAddr>> pins_;
  std::uint16_t port_;
  std::optional<std::chrono::nanoseconds> budget_;
  std::shared_ptr<Chosen> chosen_;
};

// A resolver for other subsystems' clients: no pins, port 443, no extra roots, no time-out.
std::shared_ptr<const Resolver> client_resolver(DnsChoice choice, net::Route route);

}  // namespace jvr_engine::dns
