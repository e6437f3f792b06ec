#include "jvr_engine/dns/lookup.hpp"

#include <string_view>
#include <utility>

#include "jvr_engine/dns/query.hpp"
#include "jvr_engine/dns/rules.hpp"
#include "jvr_engine/dns/system.hpp"

namespace jvr_engine::dns {
namespace {

std::string_view without_brackets(std::string_view host) {
  while (!host.empty() && host.front() == '[')
    host.remove_prefix(1);
  while (!host.empty() && host.back() == ']')
    host.remove_suffix(1);
  return host;
}

using Found = std::expected<std::vector<net::IpAddr>, DnsError>;

asio::awaitable<Found> ask_chosen(std::string host, DnsChoice choice, std::uint16_t port,
                                  std::vector<std::vector<std::uint8_t>> extra_roots,
                                  net::Route route) {
  if (choice.is_system() || local_name(host)) {
    auto found = co_await system(host, port);
    if (!found) {
      co_return std::unexpected(
          DnsError{DnsError::Unreachable{"the system's DNS", std::move(host), found.error()}});
    }
    co_return std::move(*found);
  }
  // The library resolver lives only for this call.
  auto library = co_await build(choice, std::move(extra_roots), std::move(route));
  if (!library) co_return std::unexpected(library.error());
  co_return co_await ask(std::move(*library), std::move(host), std::move(choice), port);
}

}  // namespace

asio::awaitable<Found> lookup(std::string host, DnsChoice choice, std::uint16_t port,
                              std::vector<std::vector<std::uint8_t>> extra_roots,
                              net::Route route) {
  if (auto literal = net::IpAddr::parse(without_brackets(host))) {
    auto allowed = route.check(*literal);
    if (!allowed) co_return std::unexpected(DnsError{DnsError::Adapter{allowed.error()}});
    co_return std::vector<net::IpAddr>{*literal};
  }
  if (const auto* unavailable = route.get_if<net::Route::Unavailable>()) {
    co_return std::unexpected(DnsError{DnsError::Adapter{net::NetError::Down{unavailable->text}}});
  }
  auto found =
      co_await ask_chosen(std::move(host), std::move(choice), port, std::move(extra_roots), route);
  if (!found) co_return std::unexpected(found.error());
  co_return reachable(*found, route);
}

}  // namespace jvr_engine::dns
