/*
 * Tries a DNS choice on one host and reports the addresses with the time taken. test() starts the
 * clock and awaits look_up(), which asks either the system's resolver or a library built for the
 * choice.
 */
#include "jvr_engine/dns/dns_test.hpp"

#include <utility>

#include "jvr_engine/dns/query.hpp"
#include "jvr_engine/dns/system.hpp"

namespace jvr_engine::dns {
namespace {

// The fixed port is only a hint to the system's resolver and to the fallback.
constexpr std::uint16_t kPort = 443;

using Found = std::expected<std::vector<net::IpAddr>, DnsError>;

asio::awaitable<Found> look_up(std::string host, DnsChoice choice,
                               std::vector<std::vector<std::uint8_t>> extra_roots,
                               net::Route route) {
  if (choice.is_system()) {
    // The host is not moved here because the error below still needs it. This branch uses neither
    // the extra roots nor the route.
    auto found = co_await system(host, kPort);
    if (!found) {
      co_return std::unexpected(
          DnsError{DnsError::Unreachable{"the system's DNS", std::move(host), found.error()}});
    }
    co_return std::move(*found);
  }
  auto library = co_await build(choice, std::move(extra_roots), std::move(route));
  if (!library) co_return std::unexpected(library.error());
  co_return co_await ask(std::move(*library), std::move(host), std::move(choice), kPort);
}

}  // namespace

asio::awaitable<std::expected<Tested, DnsError>> test(
    DnsChoice choice, std::string host, std::vector<std::vector<std::uint8_t>> extra_roots,
    net::Route route) {
  // Taken before look_up(), so the reported time includes building the library as well as the
  // query.
  const auto started = std::chrono::steady_clock::now();
  auto found = co_await look_up(std::move(host), std::move(choice), std::move(extra_roots),
                                std::move(route));
  // A failure returns the error alone, without a time.
  if (!found) co_return std::unexpected(found.error());
  Tested tested;
  tested.elapsed = std::chrono::steady_clock::now() - started;
  tested.addresses = std::move(*found);
  co_return tested;
}

}  // namespace jvr_engine::dns
