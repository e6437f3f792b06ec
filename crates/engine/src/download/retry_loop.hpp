#pragma once
// The waits between attempts and the loop of a run's first contact. Include only in
// asynchronous code: this header brings Asio with it.

#include <asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <utility>

#include "download/cancellable.hpp"
#include "download/retry.hpp"
#include "jvr_engine/download/error.hpp"
#include "jvr_engine/download/options.hpp"
#include "jvr_engine/download/run_log.hpp"
#include "jvr_engine/rt/clock.hpp"

namespace jvr_engine::download {

// A successful first contact and how long its attempt took.
template <class T>
struct Tried {
  T value;
  std::chrono::nanoseconds took{0};
};

// Ends once the wait passed on `clock`, or with Cancelled when the awaiting coroutine's slot
// fires.
asio::awaitable<std::expected<void, Error>> pause(const rt::Clock& clock,
                                                  std::chrono::milliseconds wait);

// The pause retry_wait gives before attempt number `attempt`, or none; Cancelled when the
// awaiting coroutine's slot fires.
asio::awaitable<std::expected<void, Error>> wait_to_retry(const Options& options,
                                                          std::uint32_t attempt,
                                                          const Error& error);

// The first contact of a run, tried again while decide() says so; each retry shows on
// connection 1.
template <class T>
asio::awaitable<std::expected<Tried<T>, Error>> first_try(
    const Options& options, RunLog& log,
    std::function<asio::awaitable<std::expected<T, Error>>()> attempt) {
  using Result = std::expected<Tried<T>, Error>;
  std::uint32_t attempts = 0;
  for (;;) {
    const auto started = options.clock->now();
    auto trying = attempt();
    auto giving_way = or_cancelled(std::move(trying));
    auto tried = co_await std::move(giving_way);
    if (tried) {
      const auto took =
          std::chrono::duration_cast<std::chrono::nanoseconds>(options.clock->now() - started);
      co_return Result(Tried<T>{std::move(*tried), took});
    }
    Error error = std::move(tried.error());
    attempts += 1;
    const Failure failure{.first = true, .attempts = attempts};
    if (decide(error, failure, options) != Retry::Again) co_return Result(std::unexpected(error));
    log.event("Connection 1: " + error.text() + "; retrying");
    log.retrying(0, error);
    auto waiting = wait_to_retry(options, attempts, error);
    auto waited = co_await std::move(waiting);
    if (!waited) co_return Result(std::unexpected(std::move(waited.error())));
  }
}

}  // namespace jvr_engine::download
