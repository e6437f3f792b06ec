/*
 * Finds out whether a proxy can be reached over a route by opening a TCP connection to it, and
 * gives the reason if not; nullopt means it can. The proxy's URL is split into host and port, the
 * host is turned into endpoints, and these are tried in order until one opens. Nothing is sent to
 * the proxy, so an accepted connection is enough.
 */
#include "jvr_engine/net/proxy_reach.hpp"

#include <asio/ip/tcp.hpp>
#include <asio/redirect_error.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <system_error>
#include <vector>

#include "jvr_engine/net/connect.hpp"
#include "jvr_engine/net/ip.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_engine/url/url.hpp"

namespace jvr_engine::net {
namespace {

constexpr const char* kNoName = "its name has no address";
constexpr const char* kNoAnswer = "no answer in time";

// Takes host by value, so that the text stays alive while the coroutine is suspended in the
// look-up.
asio::awaitable<std::vector<asio::ip::tcp::endpoint>> proxy_endpoints(std::string host,
                                                                      std::uint16_t port) {
  std::vector<asio::ip::tcp::endpoint> out;
  // A literal address needs no resolver.
  if (auto ip = IpAddr::parse(host)) {
    out.emplace_back(to_asio(*ip), port);
    co_return out;
  }
  asio::ip::tcp::resolver resolver(co_await asio::this_coro::executor);
  std::error_code failed;
  auto found = co_await resolver.async_resolve(host, std::to_string(port),
                                               asio::redirect_error(asio::use_awaitable, failed));
  // A failed look-up gives an empty list, which the caller reports as kNoName.
  if (failed) co_return out;
  for (const auto& entry : found)
    out.push_back(entry.endpoint());
  co_return out;
}

asio::awaitable<std::optional<std::string>> first_opens(std::string host, std::uint16_t port,
                                                        Route route) {
  auto endpoints = co_await proxy_endpoints(std::move(host), port);
  if (endpoints.empty()) co_return std::string(kNoName);
  std::string last;
  for (const auto& target : endpoints) {
    auto opened = co_await tcp_connect(target, route);
    // The socket was only a probe and closes as opened goes out of scope.
    if (opened) co_return std::nullopt;
    // Each failure replaces the one before, so the caller hears about the last endpoint tried. The
    // route's own sentence is preferred when it refused the target.
    last = opened.error().refusal ? opened.error().refusal->text() : opened.error().text();
  }
  co_return last;
}

}  // namespace

asio::awaitable<std::optional<std::string>> proxy_unreachable(std::string proxy, Route route,
                                                              std::chrono::milliseconds limit) {
  auto parsed = url::Url::parse(proxy);
  if (!parsed || parsed->host().empty()) co_return std::string(kNoName);
  // A URL that yields port 0 gets 1080, the usual SOCKS port.
  const std::uint16_t port = parsed->port_or_default() != 0 ? parsed->port_or_default() : 1080;
  auto trying = first_opens(std::string(parsed->host_name()), port, std::move(route));
  // An awaitable does not start until it is awaited, so one limit covers the look-up and all
  // attempts together. The outer result is empty on a timeout, while the inner one is empty on
  // success.
  auto tried = co_await rt::with_timeout(std::move(trying), limit);
  if (!tried) co_return std::string(kNoAnswer);
  co_return std::move(*tried);
}

}  // namespace jvr_engine::net
