#pragma once
// Blocking work that must not hang its caller: it runs on the blocking pool and the caller stops
// waiting once the limit has passed. Brings Asio with it.

#include <asio/awaitable.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/experimental/concurrent_channel.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

#include "jvr_engine/rt/runtime.hpp"

namespace jvr_engine::disk {

// The work's result, or none when it threw or when `limit` passed after the work started. The
// limit counts from the start, not from the call, so work queued behind a busy pool gets its full
// time. Work that overruns is left to finish on its own.
template <class F>
asio::awaitable<std::optional<std::invoke_result_t<F>>> bounded(
    std::chrono::steady_clock::duration limit, F work) {
  using Clock = std::chrono::steady_clock;
  using R = std::invoke_result_t<F>;
  struct State {
    explicit State(const asio::any_io_executor& executor) : wake(executor, 1) {}
    std::mutex mutex;
    std::optional<Clock::time_point> started;  // set once, by the work
    bool done = false;
    std::optional<R> result;
    // A wake-up call; the flag means nothing (Asio 1.22 cannot make a channel of error_code alone).
    asio::experimental::concurrent_channel<void(asio::error_code, bool)> wake;
  };
  const auto executor = co_await asio::this_coro::executor;
  auto state = std::make_shared<State>(executor);
  asio::post(rt::blocking_pool(), [state, work = std::move(work)]() mutable {
    {
      std::lock_guard lock(state->mutex);
      state->started = Clock::now();
    }
    state->wake.try_send(asio::error_code{}, true);
    std::optional<R> result;
    try {
      result.emplace(work());
    } catch (...) {
      // a failed look-up is no answer
    }
    {
      std::lock_guard lock(state->mutex);
      state->result = std::move(result);
      state->done = true;
    }
    state->wake.try_send(asio::error_code{}, true);
  });

  asio::steady_timer timer(executor);
  for (;;) {
    std::optional<Clock::time_point> deadline;
    {
      std::lock_guard lock(state->mutex);
      if (state->done) co_return std::move(state->result);
      if (state->started) deadline = *state->started + limit;
    }
    if (!deadline) {
      co_await state->wake.async_receive(asio::use_awaitable);
      continue;
    }
    if (Clock::now() >= *deadline) co_return std::nullopt;
    timer.expires_at(*deadline);
    using namespace asio::experimental::awaitable_operators;
    co_await (state->wake.async_receive(asio::use_awaitable) ||
              timer.async_wait(asio::use_awaitable));
  }
}

}  // namespace jvr_engine::disk
