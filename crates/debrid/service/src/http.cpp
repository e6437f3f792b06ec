/*
 * Sends requests to the debrid services through one shared client and holds each service to a set
 * number of requests per sixty seconds. A send first asks admit for a slot, sleeps while the
 * window is full, then reads the body up to a cap and hands back status, body and Retry-After for
 * the caller to judge. Faults that mean too many requests feed back through pause, after which
 * admit refuses that service until the pause ends. Admit and pause share the budgets under one
 * lock, which they hold across no await.
 */
#include "jvr_debrid/http.hpp"

#include <algorithm>
#include <limits>

#include "jvr_engine/download/client_with.hpp"

namespace jvr_debrid {
namespace {

using namespace std::chrono_literals;
using Clock = jvr_engine::rt::Clock;

// Serves both as the sliding window that admit counts in and as the pause length when a service
// names no wait.
constexpr auto kWindow = std::chrono::duration_cast<Clock::duration>(60s);
// Longer than any service would ask; keeps now plus a wait representable.
constexpr auto kLongestPause = std::chrono::duration_cast<Clock::duration>(std::chrono::days(30));

std::string form(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string out;
  for (const auto& [name, value] : pairs) {
    if (!out.empty()) out += '&';
    out += jvr_engine::url::percent_encode(name) + '=' + jvr_engine::url::percent_encode(value);
  }
  return out;
}

// Negative waits become zero and 40 days becomes 30. The bounds are compared in milliseconds
// before the cast, because a huge count could overflow a finer clock tick.
Clock::duration clamped(std::chrono::milliseconds wait) {
  if (wait <= std::chrono::milliseconds::zero()) return Clock::duration::zero();
  if (wait >= std::chrono::duration_cast<std::chrono::milliseconds>(kLongestPause)) {
    return kLongestPause;
  }
  return std::chrono::duration_cast<Clock::duration>(wait);
}

}  // namespace

// Accepts the seconds form of Retry-After and nothing else: " +120 " gives 120, while a date,
// "1.5", "-1", a lone "+" and an empty value give nothing.
std::optional<std::uint64_t> retry_seconds(std::string_view value) {
  for (char c : value) {
    const auto u = static_cast<unsigned char>(c);
    if (u != '\t' && (u < 0x20 || u > 0x7e)) return std::nullopt;
  }
  const auto first = value.find_first_not_of(" \t");
  if (first == std::string_view::npos) return std::nullopt;
  value = value.substr(first, value.find_last_not_of(" \t") - first + 1);
  if (value.front() == '+') value.remove_prefix(1);
  if (value.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, since unsigned overflow would wrap silently. With n at
    // 1844674407370955161 a digit 5 still fits the 64-bit maximum, and a digit 6 is refused.
    if (n > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
    n = n * 10 + digit;
  }
  return n;
}

asio::awaitable<std::expected<std::shared_ptr<Http>, std::string>> Http::create(
    jvr_engine::download::Options options, Services services, std::shared_ptr<const Clock> clock) {
  // Overrides whatever agent the caller's options carried.
  options.user_agent = std::string(kUserAgent);
  options.auto_agent = false;
  auto made = co_await jvr_engine::download::http_client(std::move(options), services.real_debrid);
  if (!made) co_return std::unexpected(made.error().text());
  co_return std::make_shared<Http>(made->client(), std::move(services), std::move(clock));
}

Http::Http(std::shared_ptr<jvr_engine::http::Client> client, Services services,
           std::shared_ptr<const Clock> clock)
    : client_(std::move(client)), services_(std::move(services)), clock_(std::move(clock)) {}

// The copy shares the client but starts with empty budgets, so requests and pauses counted here do
// not bind it.
std::shared_ptr<Http> Http::fresh() const {
  return std::make_shared<Http>(client_, services_, clock_);
}

Request Http::get(const jvr_engine::url::Url& url) const {
  Request r;
  r.url = url;
  r.headers.set("User-Agent", kUserAgent);
  return r;
}

Request Http::post_form(const jvr_engine::url::Url& url,
                        const std::vector<std::pair<std::string, std::string>>& pairs) const {
  Request r = get(url);
  r.method = "POST";
  r.headers.set("Content-Type", "application/x-www-form-urlencoded");
  r.body = form(pairs);
  return r;
}

Request Http::post_json(const jvr_engine::url::Url& url, const nlohmann::json& value) const {
  Request r = get(url);
  r.method = "POST";
  r.headers.set("Content-Type", "application/json");
  // With the replace handler, invalid UTF-8 in a string becomes U+FFFD; the default handler would
  // throw.
  r.body = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return r;
}

void Http::bearer(Request& request, std::string_view token) {
  request.headers.set("Authorization", "Bearer " + std::string(token));
}

// Three results: a fault while the service is paused, a duration to wait when the window is full,
// or an empty optional once a slot is taken. The slot is recorded here, before the request goes
// out, so a send that fails still counts.
std::expected<std::optional<Clock::duration>, Fault> Http::admit(ServiceKind kind) const {
  std::lock_guard guard(lock_);
  Budget& budget = budgets_[kind];
  const auto now = clock_->now();
  if (budget.paused_until && *budget.paused_until > now) {
    // Rounded up, so 1.2 ms left is reported as 2 ms and a caller who waits that long does not
    // return early.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*budget.paused_until - now);
    return std::unexpected(Fault(ServiceFault::TooManyRequests{left}));
  }
  // The oldest send is at the front. One exactly 60 s old is dropped, which keeps the wait
  // computed below above zero.
  while (!budget.sent.empty() && now - budget.sent.front() >= kWindow)
    budget.sent.pop_front();
  if (budget.sent.size() >= kRequestLimits[index_of(kind)]) {
    // If the oldest send was 45 s ago, the wait is 15 s.
    return kWindow - (now - budget.sent.front());
  }
  budget.sent.push_back(now);
  return std::nullopt;
}

// Ignores other kinds of fault, so callers can pass in whatever they got. The latest wait replaces
// any earlier pause.
void Http::pause(ServiceKind kind, const Fault& fault) const {
  const auto* many = fault.get_if<ServiceFault::TooManyRequests>();
  if (many == nullptr) return;
  const Clock::duration wait = many->wait ? clamped(*many->wait) : kWindow;
  std::lock_guard guard(lock_);
  budgets_[kind].paused_until = clock_->now() + wait;
}

asio::awaitable<std::expected<Received, Fault>> Http::send(ServiceKind kind,
                                                           Request request) const {
  // Asks again after each sleep, because another waiting request may have taken the freed slot or
  // a pause may have begun.
  while (true) {
    auto admitted = admit(kind);
    if (!admitted) co_return std::unexpected(std::move(admitted.error()));
    if (!*admitted) break;
    const auto until = clock_->now() + **admitted;
    co_await clock_->sleep_until(until);
  }
  auto answer = co_await client_->send(std::move(request));
  if (!answer) co_return std::unexpected(Fault(ServiceFault::ServiceDown{}));
  Received got;
  got.status = answer->status();
  if (auto after = answer->headers().get("Retry-After")) got.retry_after = retry_seconds(*after);
  // Turns down a declared oversize before reading any of it; the running count in the loop covers
  // answers that declare no length.
  if (answer->content_length() && *answer->content_length() > kMaxBody) {
    co_return std::unexpected(Fault(ServiceFault::ServiceDown{}));
  }
  while (true) {
    auto piece = co_await answer->chunk();
    if (!piece) co_return std::unexpected(Fault(ServiceFault::ServiceDown{}));
    if (piece->empty()) break;
    if (got.body.size() + piece->size() > kMaxBody) {
      co_return std::unexpected(Fault(ServiceFault::ServiceDown{}));
    }
    got.body.append(reinterpret_cast<const char*>(piece->data()), piece->size());
  }
  // The pause starts here whatever the caller does with the answer, which is still returned as a
  // success: callers must check the status themselves.
  if (got.status == 429) pause(kind, Fault(too_many(got.retry_after)));
  co_return got;
}

// Pausing from the mapped fault also covers a limit told in the body alone, such as error code 34
// under a status other than 429.
Fault Http::mapped(const Received& got, FaultMapper mapper) const {
  Fault fault = mapper(got.status, got.body, got.retry_after);
  pause(ServiceKind::RealDebrid, fault);
  return fault;
}

asio::awaitable<std::expected<void, Fault>> Http::empty(Request request, FaultMapper mapper) const {
  auto got = co_await send(ServiceKind::RealDebrid, std::move(request));
  if (!got) co_return std::unexpected(std::move(got.error()));
  if (got->status < 200 || got->status > 299) co_return std::unexpected(mapped(*got, mapper));
  co_return std::expected<void, Fault>();
}

}  // namespace jvr_debrid
