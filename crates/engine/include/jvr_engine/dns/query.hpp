#pragma once
// Asking a chosen DNS for the addresses of a name: the resolver built from a DnsChoice and a
// route, and how its answers and failures are worded.

#include <asio/awaitable.hpp>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "jvr_engine/dns/choice.hpp"
#include "jvr_engine/dns/dns_error.hpp"
#include "jvr_engine/net/ip.hpp"
#include "jvr_engine/net/route.hpp"

namespace jvr_engine::dns {

// A built resolver: its name servers, TLS settings, options and connection provider. Copies
// share it; its background work stops with the last copy.
class Library {
 public:
  struct Impl;
  explicit Library(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}
  const std::shared_ptr<const Impl>& impl() const { return impl_; }

 private:
  std::shared_ptr<const Impl> impl_;
};

// Every connection goes through the route and over TCP, TLS or HTTPS. Servers the route cannot
// reach are left out; none left, or a DoH address that cannot be used, is a Setup error.
asio::awaitable<std::expected<Library, DnsError>> build(
    DnsChoice choice, std::vector<std::vector<std::uint8_t>> extra_roots, net::Route route);

// The name's addresses, IPv4 first. A name without records does not exist, whatever the
// fallback; any other failure goes to the system's resolver when the choice falls back.
asio::awaitable<std::expected<std::vector<net::IpAddr>, DnsError>> ask(Library library,
                                                                       std::string host,
                                                                       DnsChoice choice,
                                                                       std::uint16_t port);

}  // namespace jvr_engine::dns
