/*
 * Sets up the HTTP client of one download from its options and address. client_with checks the
 * address against the route, settles the proxy, binds the client to the route and only then adds
 * redirect checks, resolver and time-outs; a failure at one of these steps returns an error
 * instead of a client. A failing proxy script is the exception and is only noted on the client.
 * The resulting DownloadClient keeps the redirect policy and check, and fetch turns them into
 * fresh rules for each request.
 */
#include "jvr_engine/download/client_with.hpp"

#include <asio/this_coro.hpp>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "jvr_crash/logs/logs.hpp"
#include "jvr_engine/clients/client_builder.hpp"
#include "jvr_engine/dns/resolver.hpp"
#include "jvr_engine/download/scoping.hpp"
#include "jvr_engine/http/headers.hpp"
#include "jvr_engine/net/choose_proxy.hpp"
#include "jvr_engine/net/ip.hpp"
#include "jvr_engine/net/proxy_reach.hpp"
#include "jvr_engine/net/route.hpp"
#include "jvr_engine/net/this_computer.hpp"
#include "jvr_engine/pac/routes_async.hpp"

namespace jvr_engine::download {
namespace {

using Failed = std::unexpected<Error>;

http::ClientError builder_error(std::string text) {
  http::ClientError e;
  e.kind = http::ErrorKind::Builder;
  e.causes.push_back(http::Cause::Other{std::move(text)});
  return e;
}

// A redirect the route cannot take fails as a connection the route refused.
http::ClientError route_refused(const net::NetError& error) {
  http::ClientError e;
  e.kind = http::ErrorKind::Request;
  // Marked as a connect failure, so that it reads like a network that could not be reached and not
  // like a bad answer.
  e.connect = true;
  e.causes.push_back(http::Cause::Io{http::IoKind::NetworkUnreachable, error.text(), nullptr});
  return e;
}

// How far an address reaches, nearest first. Only IP literals and localhost are known without a
// look-up.
enum class Reach : std::uint8_t { ThisComputer, PrivateNetwork, Anywhere };

Reach reach(const url::Url& address) {
  if (net::is_this_computer(address.host())) return Reach::ThisComputer;
  auto ip = net::IpAddr::parse(address.host_name());
  if (!ip) return Reach::Anywhere;
  if (const auto* v4 = ip->v4()) {
    const auto& o = v4->octets;
    if (v4->is_unspecified()) return Reach::ThisComputer;
    // The mask keeps the upper four bits of the second octet: 172.16 to 172.31 all give 16, while
    // 172.32 gives 32 and counts as Anywhere.
    if (o[0] == 10 || (o[0] == 172 && (o[1] & 0xf0) == 16) || (o[0] == 192 && o[1] == 168) ||
        v4->is_link_local()) {
      return Reach::PrivateNetwork;
    }
    return Reach::Anywhere;
  }
  const auto* v6 = ip->v6();
  if (v6->is_unspecified()) return Reach::ThisComputer;
  return v6->is_unique_local() || v6->is_link_local() ? Reach::PrivateNetwork : Reach::Anywhere;
}

struct Reached {
  std::vector<std::optional<std::string>> routes;
  std::vector<std::string> skipped;  // a sentence for each proxy left out
};

// A proxy auto-config answer is a failover list: an entry whose proxy does not answer is left
// out for this download while a later entry stands behind it. The last entry is kept untried:
// without it the system's proxy would be used, which is no better a guess.
asio::awaitable<Reached> reachable_entries(std::vector<std::optional<std::string>> routes,
                                           net::Route route, std::chrono::milliseconds limit) {
  Reached out;
  for (std::size_t i = 0; i < routes.size(); ++i) {
    const bool last = i + 1 == routes.size();
    // An entry without a proxy, or with one that is not usable, has nothing to probe; it keeps its
    // place and the loop goes on.
    if (!routes[i] || last || !net::usable_proxy(*routes[i])) {
      out.routes.push_back(std::move(routes[i]));
      continue;
    }
    auto probing = net::proxy_unreachable(*routes[i], route, limit);
    auto unreachable = co_await std::move(probing);
    if (!unreachable) {
      // The first proxy that answers ends the probing, and the entries after it are kept untried.
      // If A is dead and B answers, the list A, B, C becomes B, C with one sentence about A.
      out.routes.insert(out.routes.end(), std::make_move_iterator(routes.begin() + i),
                        std::make_move_iterator(routes.end()));
      break;
    }
    std::string sentence = "The proxy " + *routes[i] + " cannot be reached (" + *unreachable +
                           "): trying the next entry of the proxy script";
    jvr_crash::logs::logger("jvr_engine::download").info("{}", sentence);
    out.skipped.push_back(std::move(sentence));
  }
  co_return out;
}

}  // namespace

bool jumps_inward(const url::Url& from, const url::Url& next) {
  return reach(next) < reach(from);
}

DownloadClient::DownloadClient(std::shared_ptr<http::Client> client, http::RedirectPolicy policy,
                               RedirectCheck check)
    : client_(std::move(client)), policy_(std::move(policy)), check_(std::move(check)) {}

http::RedirectRules DownloadClient::rules() const {
  http::RedirectRules rules;
  rules.scope = scoped_headers;
  // A client built without follow has no policy, and so needs no check either.
  if (!policy_) return rules;
  // The check decides before the policy; its refusal waits here for the client to ask for it.
  auto refusal = std::make_shared<std::optional<http::ClientError>>();
  rules.policy = [policy = policy_, check = check_, refusal](const http::Redirect& redirect) {
    if (check && !redirect.asked.empty()) {
      *refusal = check(redirect.asked.back(), redirect.next);
      // Follow does not let the redirect through here: it makes the client go on to rules.check,
      // which returns the stored refusal as the error.
      if (*refusal) return http::RedirectDecision::Follow;
    }
    return policy(redirect);
  };
  // The exchange empties the slot, so a refusal is reported once and does not stick to a later
  // redirect.
  rules.check = [refusal](const url::Url&) { return std::exchange(*refusal, std::nullopt); };
  return rules;
}

asio::awaitable<std::expected<http::Response, http::ClientError>> DownloadClient::fetch(
    http::Request request) const {
  auto rules_now = rules();
  co_return co_await client_->fetch(std::move(request), std::move(rules_now));
}

asio::awaitable<std::expected<DownloadClient, Error>> client_with(Options options, url::Url address,
                                                                  std::shared_ptr<AsGet> as_get,
                                                                  server::ServerSeen seen,
                                                                  bool follow) {
  // A reference into the coroutine's own copy of the options, so it stays valid across each
  // co_await below.
  const net::Route& route = options.route;
  std::uint16_t port = address.port_or_default();
  if (port == 0) port = 443;
  if (auto ok = net::check_url(route, address); !ok) co_return Failed(Error::Adapter{ok.error()});

  std::optional<std::string> pac_failure;
  std::vector<std::string> skipped;
  net::ProxyFrom from;
  if (options.proxy.get_if<Proxy::System>() != nullptr) {
    from.from = net::ProxyFrom::System{};
  } else if (const auto* manual = options.proxy.get_if<Proxy::Manual>()) {
    from.from = net::ProxyFrom::Fixed{manual->url, manual->http, manual->https};
  } else if (const auto* pac = options.proxy.get_if<Proxy::Pac>()) {
    net::ProxyFrom::Listed listed;
    if (!pac->script) {
      // A missing or failing script does not end the set-up: the list stays empty, choose_proxy
      // decides with that, and the reason leaves with the client.
      pac_failure = "no proxy auto-config script";
    } else {
      auto script = pac->script;
      std::string asked_for = address.str();
      auto answer = co_await pac::routes_async(std::move(script), std::move(asked_for));
      if (!answer) {
        pac_failure = answer.error();
      } else {
        for (const auto& entry : *answer) {
          const auto* via = entry.get_if<pac::Route::Via>();
          // An entry other than Via becomes nullopt, which keeps its place in the failover order.
          listed.routes.push_back(via ? std::optional<std::string>(via->address) : std::nullopt);
        }
        auto reaching = reachable_entries(std::move(listed.routes), route, options.connect_timeout);
        auto reached = co_await std::move(reaching);
        listed.routes = std::move(reached.routes);
        skipped = std::move(reached.skipped);
      }
    }
    from.from = std::move(listed);
  }
  auto choice = net::choose_proxy(from, address, route, net::system_proxy_of(address));
  if (!choice) {
    // A route that refuses the choice is reported as an adapter error; otherwise the proxy itself
    // is unusable and the client cannot be built.
    if (const auto* refused = std::get_if<net::NetError>(&choice.error())) {
      co_return Failed(Error::Adapter{*refused});
    }
    co_return Failed(Error::from(builder_error(net::UnusableProxy{}.text())));
  }
  const bool proxied = choice->proxied;
  const bool local_proxy = choice->local;
  const bool unbound = choice->unbound;

  http::ClientConfig chosen;
  chosen.extra_roots = options.roots;
  chosen = net::with_proxy(std::move(chosen), *choice);
  if (const auto* manual = options.proxy.get_if<Proxy::Manual>())
    chosen.proxy_login = manual->login;
  auto bound = net::bind_client(std::move(chosen), route, unbound);
  if (!bound) co_return Failed(Error::Adapter{bound.error()});
  http::ClientConfig config = std::move(*bound);

  http::RedirectPolicy policy;
  RedirectCheck check;
  if (follow) {
    if (options.post) {
      // The policy needs an AsGet to work with, so a caller that passed none gets one made here.
      if (!as_get) as_get = std::make_shared<AsGet>();
      policy = AsGet::policy(as_get);
    } else {
      policy = get_policy();
    }
    bool guard = unbound && !local_proxy;
    // The route is captured by value because the check lives on in the returned client, after the
    // options of this coroutine are gone.
    check = [route, guard](const url::Url& from,
                           const url::Url& next) -> std::optional<http::ClientError> {
      if (!route.is_any()) {
        if (auto ok = net::check_url(route, next); !ok) return route_refused(ok.error());
        // When the client is not bound to the route and no local proxy stands between, a redirect
        // may lead only to this computer; elsewhere it would leave the chosen route.
        if (guard && !net::is_this_computer(next.host())) {
          return route_refused(net::NetError::Unbound{route.label().value_or("")});
        }
      }
      // As browsers do: a page on the internet must not steer requests into the local network.
      if (jumps_inward(from, next)) {
        http::ClientError e;
        e.kind = http::ErrorKind::Other;
        e.causes.push_back(http::Cause::Other{
            "a redirect from the internet to a local network address was refused"});
        return e;
      }
      return std::nullopt;
    };
  }

  seen.set_proxied(proxied);
  config.connected = [seen](std::chrono::nanoseconds spent) mutable { seen.connected_in(spent); };
  auto resolver = std::make_shared<const dns::Resolver>(
      options.pins, port, options.dns, options.roots, route, options.connect_timeout);
  config.resolve = net::resolve_hook(std::move(resolver));

  // Tested before the client exists, so a bad value fails here once and not in each request.
  if (!http::valid_value(options.user_agent)) {
    co_return Failed(Error::from(builder_error("invalid User-Agent")));
  }
  config.user_agent = options.user_agent;
  config.connect_timeout = options.connect_timeout;
  config.read_timeout = options.read_timeout;
  config.idle_close = std::chrono::seconds(15);
  config.max_idle = options.connections();

  // The client runs on the executor of the coroutine that called for it.
  auto executor = co_await asio::this_coro::executor;
  DownloadClient out(std::make_shared<http::Client>(executor, std::move(config)), std::move(policy),
                     std::move(check));
  out.pac_failure = std::move(pac_failure);
  out.skipped_proxies = std::move(skipped);
  out.clock = options.clock;
  co_return out;
}

asio::awaitable<std::expected<DownloadClient, Error>> http_client(Options options,
                                                                  url::Url address) {
  // The caller gets neither of these back; they only fill the places client_with needs, and
  // redirects are followed.
  auto as_get = std::make_shared<AsGet>();
  server::ServerSeen seen;
  co_return co_await client_with(std::move(options), std::move(address), std::move(as_get),
                                 std::move(seen), true);
}

}  // namespace jvr_engine::download
