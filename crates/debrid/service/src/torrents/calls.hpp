#pragma once
// One request to AllDebrid or Premiumize read through its envelope, the answer's slow-down
// heeded.

#include <asio/awaitable.hpp>
#include <expected>
#include <string>
#include <utility>
#include <vector>

#include "../heed.hpp"
#include "jvr_debrid/alldebrid.hpp"
#include "jvr_debrid/premiumize.hpp"

namespace jvr_debrid::torrents {

template <class T>
asio::awaitable<std::expected<T, Fault>> ad_call(const Http& http, Request request) {
  auto got = co_await http.send(ServiceKind::AllDebrid, std::move(request));
  if (!got) co_return std::unexpected(std::move(got.error()));
  co_return heed(http, ServiceKind::AllDebrid,
                 alldebrid::read<T>(got->status, got->body, got->retry_after));
}

template <class T>
asio::awaitable<std::expected<T, Fault>> pm_call(const Http& http, Request request) {
  auto got = co_await http.send(ServiceKind::Premiumize, std::move(request));
  if (!got) co_return std::unexpected(std::move(got.error()));
  co_return heed(http, ServiceKind::Premiumize,
                 premiumize::read<T>(got->status, got->body, got->retry_after));
}

// A form of one pair. Built outside the coroutines: GCC 12 mistakes a braced pair of string
// literals inside one for an array.
inline std::vector<std::pair<std::string, std::string>> form(std::string key, std::string value) {
  std::vector<std::pair<std::string, std::string>> out;
  out.emplace_back(std::move(key), std::move(value));
  return out;
}

// A request with the bearer token.
inline Request with_bearer(Request request, std::string_view token) {
  Http::bearer(request, token);
  return request;
}

}  // namespace jvr_debrid::torrents
