/*
 * Assembles the HTTP client configuration for one address: name resolution, proxy and network
 * binding. client_builder() checks the address against the route, chooses the proxy, installs the
 * resolver hook and lastly lets bind_client() pin sockets to the route. An address that doesn't
 * parse takes a shorter path, open only to a route that is_any().
 */
#include "jvr_engine/clients/client_builder.hpp"

#include <sys/socket.h>

#include "jvr_engine/dns/resolver.hpp"
#include "jvr_engine/net/system_proxy.hpp"

namespace jvr_engine::net {
namespace {

// Parameters by value: the frame must not point into the hook that started it.
asio::awaitable<std::expected<std::vector<IpAddr>, http::Cause>> resolve_with(
    std::shared_ptr<const dns::Resolver> resolver, std::string host) {
  auto found = co_await resolver->resolve(std::move(host));
  if (!found) {
    // A DNS error keeps its type inside the cause; other failures survive only as text.
    if (const auto* dns = found.error().dns()) {
      co_return std::unexpected(http::Cause(http::Cause::Dns{*dns}));
    }
    co_return std::unexpected(http::Cause(http::Cause::Other{found.error().text()}));
  }
  std::vector<IpAddr> out;
  for (const auto& a : *found) {
    // Entries that don't parse as addresses are skipped, so a successful look-up can still return
    // an empty list.
    if (auto ip = IpAddr::parse(a.ip)) out.push_back(*ip);
  }
  co_return out;
}

}  // namespace

http::ResolveHook resolve_hook(std::shared_ptr<const dns::Resolver> resolver) {
  return [resolver = std::move(resolver)](std::string host) {
    return resolve_with(resolver, std::move(host));
  };
}

std::expected<http::ClientConfig, NetError> bind_client(http::ClientConfig builder,
                                                        const Route& route, bool unbound) {
  // TLS needs nothing more here: the client trusts the system's roots and extra_roots itself.
  if (const auto* down = route.get_if<Route::Unavailable>()) {
    return std::unexpected(NetError(NetError::Down{down->text}));
  }
  const auto* bound = route.get_if<Route::Bound>();
  if (bound == nullptr || unbound) return builder;
  // The lambda holds its own copy of the binding pointer because it runs later, when route may be
  // gone. A failed pin is reported as false.
  builder.prepare_socket = [binding = bound->binding](int fd, int family) {
    return binding->pin(fd, family == AF_INET ? IpFamily::V4 : IpFamily::V6).has_value();
  };
  return builder;
}

// Without ask_system, proxy_of stays as the builder brought it.
http::ClientConfig with_proxy(http::ClientConfig builder, const ProxyChoice& choice) {
  builder.proxy = choice.via;
  builder.proxy_http = choice.http;
  builder.proxy_https = choice.https;
  if (choice.ask_system) {
    builder.proxy_of = [](const url::Url& address) { return system_proxy(address.str()); };
  }
  return builder;
}

std::expected<http::ClientConfig, ProxyRefusal> client_builder(dns::DnsChoice dns, Route route,
                                                               std::string_view address,
                                                               const ProxyFrom& proxy) {
  http::ClientConfig builder;
  auto parsed = url::Url::parse(address);
  if (!parsed) {
    // Nothing to check the address against; each request asks for its own proxy.
    if (!route.is_any()) return std::unexpected(NetError(NetError::Down{*route.label()}));
    builder.resolve = resolve_hook(dns::client_resolver(dns, route));
    ProxyChoice asks;
    // Only a System source sets the flag; for other sources the choice keeps its defaults.
    asks.ask_system = std::holds_alternative<ProxyFrom::System>(proxy.from);
    return with_proxy(std::move(builder), asks);
  }
  if (auto ok = check_url(route, *parsed); !ok) return std::unexpected(ok.error());
  // Must come before bind_client(), which needs the choice's unbound flag to decide whether
  // sockets are pinned.
  auto choice = choose_proxy(proxy, *parsed, route, system_proxy_of(*parsed));
  if (!choice) return std::unexpected(std::move(choice.error()));
  builder.resolve = resolve_hook(dns::client_resolver(dns, route));
  auto bound = bind_client(with_proxy(std::move(builder), *choice), route, choice->unbound);
  if (!bound) return std::unexpected(std::move(bound.error()));
  // Rewrapped rather than returned as it is, since bind_client() has a different error type.
  return std::move(*bound);
}

}  // namespace jvr_engine::net
