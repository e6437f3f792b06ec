#include "library.hpp"

#include <utility>

#include "exchange.hpp"
#include "jvr_engine/dns/rules.hpp"
#include "jvr_engine/dns/system.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_engine/url/url.hpp"

namespace jvr_engine::dns {
namespace {

std::string_view strip_brackets(std::string_view host) {
  while (!host.empty() && host.front() == '[')
    host.remove_prefix(1);
  while (!host.empty() && host.back() == ']')
    host.remove_suffix(1);
  return host;
}

// Plain and TLS servers the route can use, IPv4 first.
std::vector<NameServer> usable(const std::vector<net::SocketAddr>& servers, const net::Route& route,
                               NameServer::Protocol protocol, const std::string& tls_name) {
  std::vector<net::SocketAddr> kept;
  for (const auto& server : servers) {
    auto ip = net::IpAddr::parse(server.ip);
    if (ip && route.check(*ip)) kept.push_back(server);
  }
  ipv4_first(kept);
  std::vector<NameServer> out;
  for (const auto& server : kept) {
    out.push_back(NameServer{protocol, *net::IpAddr::parse(server.ip), server.port, tls_name, {}});
  }
  return out;
}

asio::awaitable<std::expected<std::vector<NameServer>, DnsError>> https_servers(
    const DnsKind::Https& https, const DnsChoice& choice, const net::Route& route) {
  auto setup = [&](std::string why) { return DnsError{DnsError::Setup{choice.label, why}}; };
  auto address = url::Url::parse(https.address);
  if (!address)
    co_return std::unexpected(setup(https.address + ": " + url::message(address.error())));
  if (address->scheme() != "https") {
    co_return std::unexpected(setup(https.address + ": not an https:// address"));
  }
  if (address->host().empty()) co_return std::unexpected(setup(https.address + ": no server"));
  const std::string host(strip_brackets(address->host()));
  const std::uint16_t port = address->port().value_or(443);

  std::vector<net::IpAddr> ips;
  if (auto literal = net::IpAddr::parse(host)) {
    ips.push_back(*literal);
  } else if (!https.addresses.empty()) {
    ips = https.addresses;
  } else {
    auto found = co_await system(host, port);
    if (!found) {
      co_return std::unexpected(
          DnsError{DnsError::Unreachable{choice.label, address->host(), found.error()}});
    }
    ips = std::move(*found);
  }
  const std::string path = address->path().empty() ? std::string("/") : address->path();

  ips = route.keep(ips);
  ipv4_first(ips);
  std::vector<NameServer> out;
  for (const auto& ip : ips) {
    out.push_back(NameServer{NameServer::Protocol::Https, ip, port, host, path});
  }
  co_return out;
}

}  // namespace

asio::awaitable<std::expected<Library, DnsError>> build_with(
    DnsChoice choice, std::vector<std::vector<std::uint8_t>> extra_roots, net::Route route,
    LibraryOptions options) {
  auto setup = [&](std::string why) { return DnsError{DnsError::Setup{choice.label, why}}; };
  std::vector<NameServer> servers;
  if (choice.is_system()) {
    co_return std::unexpected(
        setup("the system's DNS is asked directly, not through a DNS server"));
  }
  if (const auto* plain = choice.kind.get_if<DnsKind::Plain>()) {
    servers = usable(plain->servers, route, NameServer::Protocol::Tcp, {});
  } else if (const auto* tls = choice.kind.get_if<DnsKind::Tls>()) {
    servers = usable(tls->servers, route, NameServer::Protocol::Tls, tls->name);
  } else if (const auto* https = choice.kind.get_if<DnsKind::Https>()) {
    auto found = co_await https_servers(*https, choice, route);
    if (!found) co_return std::unexpected(found.error());
    servers = std::move(*found);
  }
  if (servers.empty()) {
    if (route.is_any()) co_return std::unexpected(setup("no server given"));
    co_return std::unexpected(setup("none of its servers can be reached through " +
                                    route.label().value_or(std::string()) +
                                    ": it has no address of their kind (IPv4 or IPv6)"));
  }
  auto tls = jvr_engine::tls::client_config(extra_roots);
  if (!tls) co_return std::unexpected(setup(tls.error().text));

  auto impl = std::make_shared<Library::Impl>(Library::Impl{std::move(servers), std::move(*tls),
                                                            options, Through(route),
                                                            HostsFile::load(options.hosts_file)});
  co_return Library(std::move(impl));
}

asio::awaitable<std::expected<Library, DnsError>> build(
    DnsChoice choice, std::vector<std::vector<std::uint8_t>> extra_roots, net::Route route) {
  // Named: GCC 12 corrupts aggregate temporaries passed to coroutines.
  LibraryOptions options;
  co_return co_await build_with(std::move(choice), std::move(extra_roots), std::move(route),
                                std::move(options));
}

asio::awaitable<wire::Outcome> look_up(std::shared_ptr<const Library::Impl> library,
                                       std::string host) {
  if (auto listed = library->hosts.find(host); !listed.empty()) {
    co_return wire::Outcome{wire::Outcome::Kind::Addresses, std::move(listed), {}};
  }
  wire::Outcome last = wire::Outcome::failed("no server given");
  for (const auto& server : library->servers) {
    auto exchange = [&]() -> asio::awaitable<wire::Outcome> {
      switch (server.protocol) {
        case NameServer::Protocol::Tcp:
          co_return co_await exchange_tcp(*library, server, host);
        case NameServer::Protocol::Tls:
          co_return co_await exchange_tls(*library, server, host);
        case NameServer::Protocol::Https:
          co_return co_await exchange_https(*library, server, host);
      }
      co_return wire::Outcome::failed("unknown protocol");
    };
    auto outcome = co_await rt::with_timeout(exchange(), library->options.query_timeout);
    if (!outcome) {
      last = wire::Outcome::failed("request timed out");
      continue;
    }
    if (outcome->answered()) co_return std::move(*outcome);
    last = std::move(*outcome);
  }
  co_return last;
}

asio::awaitable<std::expected<std::vector<net::IpAddr>, DnsError>> ask(Library library,
                                                                       std::string host,
                                                                       DnsChoice choice,
                                                                       std::uint16_t port) {
  auto outcome = co_await look_up(library.impl(), host);
  if (outcome.kind == wire::Outcome::Kind::Addresses && !outcome.addresses.empty()) {
    co_return std::move(outcome.addresses);
  }
  if (outcome.answered()) {
    co_return std::unexpected(DnsError{DnsError::NoSuchName{choice.label, host}});
  }
  if (choice.fallback) {
    auto found = co_await system(host, port);
    if (found) co_return std::move(*found);
    co_return std::unexpected(DnsError{DnsError::Unreachable{choice.label, host, found.error()}});
  }
  co_return std::unexpected(DnsError{DnsError::Unreachable{choice.label, host, outcome.why}});
}

}  // namespace jvr_engine::dns
