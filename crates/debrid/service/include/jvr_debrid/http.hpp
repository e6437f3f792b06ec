#pragma once
// The one HTTP client through which every request to the debrid services leaves the program.
// It keeps a request budget per service (so many requests per 60 s) and the pause a service
// asked for with "too many requests". Include only in asynchronous code: it brings Asio with it.

#include <array>
#include <asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "jvr_debrid/answer.hpp"
#include "jvr_debrid/fault.hpp"
#include "jvr_debrid/service_kind.hpp"
#include "jvr_debrid/services.hpp"
#include "jvr_engine/download/options.hpp"
#include "jvr_engine/http/client.hpp"
#include "jvr_engine/rt/clock.hpp"

namespace jvr_debrid {

// The user agent of every request to a service, from the build's version.
inline constexpr std::string_view kUserAgent = "SkerryDownloadManager/1.0.10";
// Requests per 60 s, by kind.
inline constexpr std::array<std::uint16_t, kServiceCount> kRequestLimits = {120, 300, 60, 120, 60};
// The largest answer body read; a larger one counts as a service that isn't answering.
inline constexpr std::size_t kMaxBody = 16u << 20;

using Request = jvr_engine::http::Request;

// What one request gave back.
struct Received {
  std::uint16_t status = 0;
  std::string body;
  std::optional<std::uint64_t> retry_after;  // seconds
};

// Turns an answer outside 200-299 into a fault (Real-Debrid's realdebrid::fault).
using FaultMapper = Fault (*)(std::uint16_t status, std::string_view body,
                              std::optional<std::uint64_t> retry_after);

// Real-Debrid's answer: outside 200-299 the mapper's fault, else the body read as T.
template <class T>
std::expected<T, Fault> read_json(const Received& got, FaultMapper mapper) {
  if (got.status < 200 || got.status > 299) {
    return std::unexpected(mapper(got.status, got.body, got.retry_after));
  }
  auto read = answer::read_body<T>(got.body);
  if (!read) return std::unexpected(unreadable());
  return std::move(*read);
}

class Http {
 public:
  using Clock = jvr_engine::rt::Clock;

  // The client for every service, built from the program's network options with Real-Debrid's
  // REST base as the address its route and proxy are chosen for. The error is the engine's
  // sentence.
  static asio::awaitable<std::expected<std::shared_ptr<Http>, std::string>> create(
      jvr_engine::download::Options options, Services services,
      std::shared_ptr<const Clock> clock = jvr_engine::rt::steady_clock());

  Http(std::shared_ptr<jvr_engine::http::Client> client, Services services,
       std::shared_ptr<const Clock> clock);
  Http(const Http&) = delete;
  Http& operator=(const Http&) = delete;

  // Shares the client and copies the services, with budgets of its own.
  std::shared_ptr<Http> fresh() const;

  const Services& services() const { return services_; }
  const std::shared_ptr<const Clock>& clock() const { return clock_; }

  Request get(const jvr_engine::url::Url& url) const;
  Request post_form(const jvr_engine::url::Url& url,
                    const std::vector<std::pair<std::string, std::string>>& pairs) const;
  Request post_json(const jvr_engine::url::Url& url, const nlohmann::json& value) const;
  // "Authorization: Bearer <token>"; the value never reaches a log line.
  static void bearer(Request& request, std::string_view token);

  // Waits for the kind's budget, sends, reads the whole answer. A paused kind fails at once
  // with TooManyRequests and the time left; a transport failure is ServiceDown and still
  // counts; a 429 answer pauses the kind and is handed back like any other.
  asio::awaitable<std::expected<Received, Fault>> send(ServiceKind kind, Request request) const;
  // A TooManyRequests fault pauses the kind for its wait, or 60 s; others change nothing.
  void pause(ServiceKind kind, const Fault& fault) const;

  // Real-Debrid's call: sent under its budget, an answer outside 200-299 mapped (and a
  // TooManyRequests pausing Real-Debrid), a 2xx body read as T.
  template <class T>
  asio::awaitable<std::expected<T, Fault>> json(Request request, FaultMapper mapper) const {
    auto got = co_await send(ServiceKind::RealDebrid, std::move(request));
    if (!got) co_return std::unexpected(std::move(got.error()));
    auto read = read_json<T>(*got, mapper);
    if (!read) pause(ServiceKind::RealDebrid, read.error());
    co_return read;
  }
  // As json, for answers whose body is not needed.
  asio::awaitable<std::expected<void, Fault>> empty(Request request, FaultMapper mapper) const;

 private:
  struct Budget {
    std::deque<Clock::time_point> sent;
    std::optional<Clock::time_point> paused_until;
  };
  // Admits a request now, or gives how long to wait first, or the pause's fault.
  std::expected<std::optional<Clock::duration>, Fault> admit(ServiceKind kind) const;
  Fault mapped(const Received& got, FaultMapper mapper) const;

  std::shared_ptr<jvr_engine::http::Client> client_;
  Services services_;
  std::shared_ptr<const Clock> clock_;
  mutable std::mutex lock_;
  mutable std::map<ServiceKind, Budget> budgets_;
};

// The whole seconds of a Retry-After value; none for a date, an empty or a bad value.
std::optional<std::uint64_t> retry_seconds(std::string_view value);

}  // namespace jvr_debrid
