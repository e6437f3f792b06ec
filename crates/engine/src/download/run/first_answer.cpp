#include "download/run/first_answer.hpp"

#include <utility>

#include "download/cancellable.hpp"
#include "download/request/classify.hpp"
#include "download/request/unlocking.hpp"
#include "download/run/run_steps.hpp"
#include "download/transfer/ctx.hpp"
#include "jvr_engine/download/first_request.hpp"
#include "jvr_engine/download/scoping.hpp"
#include "jvr_engine/http/client.hpp"

namespace jvr_engine::download {
namespace {

using Clock = std::chrono::steady_clock;

// A probe's answer older than this may no longer be served the same way.
constexpr std::chrono::seconds kKeptLife{900};

// What the browser's own download may have got past.
bool refused_here(const Error& error) {
  if (error.is<Error::GotWebPage>()) return true;
  const auto* status = error.get_if<Error::Status>();
  if (status == nullptr) return false;
  switch (status->code) {
    case 401:
    case 403:
    case 404:
    case 410:
    case 412:
      return true;
    default:
      return false;
  }
}

bool wants_browser(const Error& error) {
  if (error.is<Error::BotCheck>()) return true;
  const auto* status = error.get_if<Error::Status>();
  return status != nullptr && status->code == 412;
}

}  // namespace

bool kept_usable(const KeptAnswer& kept, const Request& request, bool expects_file,
                 Clock::time_point now) {
  if (kept.url.str() != request.url.str()) return false;
  if (std::chrono::floor<std::chrono::seconds>(now - kept.at) >= kKeptLife) return false;
  const bool page =
      is_web_page(kept.head.headers) && !kept.head.headers.contains("Content-Disposition");
  return !(expects_file && page);
}

asio::awaitable<std::expected<FirstHead, Error>> first_answer(Options& options,
                                                              const Request& request,
                                                              std::optional<KeptAnswer> kept,
                                                              bool expects_file,
                                                              std::shared_ptr<Shared> shared) {
  using Result = std::expected<FirstHead, Error>;
  if (kept && kept_usable(*kept, request, expects_file, Clock::now())) {
    shared->event("Connection 1: continuing from the answer the file's information window got");
    shared->set_server(kept->seen);
    if (!kept->as_get) kept->as_get = std::make_shared<AsGet>();
    FirstHead first{std::move(kept->client),
                    std::move(kept->as_get),
                    std::move(kept->head),
                    std::move(kept->body),
                    std::move(kept->headers),
                    kept->took,
                    request.url,
                    request.headers,
                    std::nullopt,
                    std::move(kept->unlocked),
                    false};
    co_return Result(std::move(first));
  }
  // Its connection closes here.
  kept.reset();

  url::Url address = request.url;
  http::Headers headers = request.headers;
  auto unlocking = unlock_origin(options, address, shared);
  auto giving_way = or_cancelled(std::move(unlocking));
  auto found = co_await std::move(giving_way);
  if (!found) co_return Result(std::unexpected(std::move(found.error())));
  std::optional<unlock::Unlocked> unlocked = std::move(*found);
  if (unlocked) {
    address = unlocked->url;
    headers = unlocked->headers;
  }

  http::Headers first_headers = headers;
  if (auto cap = options.cap()) first_headers.set("Range", range_value(*cap));

  auto as_get = std::make_shared<AsGet>();
  const FirstAsk ask{as_get, shared->server_record(), shared, expects_file};
  const Options before = options;
  auto asking = ask.at(options, address, first_headers);
  FirstAsk::Asked asked = co_await std::move(asking);
  if (!asked.client) co_return Result(std::unexpected(std::move(asked.result.error())));
  url::Url answered_at = address;
  http::Headers answered_headers = headers;

  if (!asked.result && refused_here(asked.result.error()) && !unlocked && !options.post &&
      options.browser_url && options.browser_url->str() != address.str()) {
    const url::Url there = *options.browser_url;
    shared->event(host_or_mark(address) + ": " + asked.result.error().text() +
                  "; asking where the browser's download ended (" + host_or_mark(there) + ")");
    http::Headers scoped = scoped_headers(first_headers, address, there);
    Options again = before;
    auto asking_there = ask.at(again, there, scoped);
    FirstAsk::Asked answer_there = co_await std::move(asking_there);
    if (answer_there.client && answer_there.result) {
      asked = std::move(answer_there);
      options = std::move(again);
      answered_headers = scoped_headers(headers, address, there);
      answered_at = there;
    } else if (answer_there.result.error().is<Error::Cancelled>()) {
      co_return Result(std::unexpected(Error(Error::Cancelled{})));
    } else {
      shared->event(host_or_mark(there) + ": " + answer_there.result.error().text());
    }
  }

  if (!asked.result) {
    const Error first = asked.result.error();
    if (wants_browser(first) && !unlocked && !options.post) {
      if (asked.own_agent) options.user_agent = before.user_agent;
      const auto started = Clock::now();
      auto made = browserlike::Browser::create(address, headers);
      std::expected<http::Response, Error> got = std::unexpected(Error(Error::BotCheck{}));
      if (made) {
        auto browsing = made->get(address, first_headers);
        got = co_await std::move(browsing);
      } else {
        got = std::unexpected(made.error());
      }
      if (got) {
        http::Head head = http::Head::of(*got);
        FirstHead through{
            std::move(*asked.client),
            as_get,
            std::move(head),
            Body(std::move(*got)),
            first_headers,
            std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - started),
            address,
            headers,
            std::move(*made),
            std::nullopt,
            false};
        co_return Result(std::move(through));
      }
      if (got.error().is<Error::Cancelled>() || got.error().is<Error::Adapter>()) {
        co_return Result(std::unexpected(std::move(got.error())));
      }
      shared->event(host_or_mark(address) +
                    ", asked the way a browser connects: " + got.error().text());
    }
    co_return Result(std::unexpected(first));
  }

  FirstAnswer answer = std::move(*asked.result);
  http::Head head = http::Head::of(answer.answer);
  FirstHead first{std::move(*asked.client),
                  as_get,
                  std::move(head),
                  whole_body(answer),
                  std::move(answer.headers),
                  answer.took,
                  std::move(answered_at),
                  std::move(answered_headers),
                  std::nullopt,
                  std::move(unlocked),
                  asked.own_agent};
  co_return Result(std::move(first));
}

}  // namespace jvr_engine::download
