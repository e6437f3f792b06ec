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
#include <exception>
#include <functional>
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

namespace detail {
// Closures as std::function: GCC 12 copies a closure parameter of a coroutine bitwise into its
// frame, which breaks captured strings.
template <class L, class R>
asio::awaitable<R> run_bounded_then(std::chrono::steady_clock::duration limit,
                                    std::function<L()> look_up,
                                    std::function<R(std::optional<L>)> then) {
  using Clock = std::chrono::steady_clock;
  using Found = std::optional<L>;
  using G = std::function<R(Found)>;
  struct State {
    State(const asio::any_io_executor& executor, G work)
        : then(std::move(work)), wake(executor, 1) {}
    std::mutex mutex;
    std::optional<Clock::time_point> started;  // set once, by the trip
    bool looked = false;                       // the trip took `then`
    bool abandoned = false;                    // the caller took it, or stopped
    bool done = false;
    std::optional<G> then;
    std::optional<R> result;
    std::exception_ptr fault;
    asio::experimental::concurrent_channel<void(asio::error_code, bool)> wake;
  };
  const auto executor = co_await asio::this_coro::executor;
  auto state = std::make_shared<State>(executor, std::move(then));
  asio::post(rt::blocking_pool(), [state, look_up = std::move(look_up)]() mutable {
    {
      std::lock_guard lock(state->mutex);
      if (state->abandoned) return;
      state->started = Clock::now();
    }
    Found found;
    try {
      found.emplace(look_up());
    } catch (...) {
      // a failed look-up is no answer
    }
    std::optional<G> work;
    {
      std::lock_guard lock(state->mutex);
      if (state->abandoned) return;
      state->looked = true;
      work = std::move(state->then);
    }
    std::optional<R> result;
    std::exception_ptr fault;
    try {
      result.emplace((*work)(std::move(found)));
    } catch (...) {
      fault = std::current_exception();
    }
    {
      std::lock_guard lock(state->mutex);
      state->result = std::move(result);
      state->fault = fault;
      state->done = true;
    }
    state->wake.try_send(asio::error_code{}, true);
  });

  asio::steady_timer timer(executor);
  for (;;) {
    std::optional<Clock::time_point> deadline;
    bool given_up = false;
    {
      std::lock_guard lock(state->mutex);
      if (state->done) {
        if (state->fault) std::rethrow_exception(state->fault);
        co_return std::move(*state->result);
      }
      if (!state->looked) {
        const auto now = Clock::now();
        // Queued behind a busy pool: the limit has not begun.
        if (!state->started) {
          deadline = now + limit;
        } else if (now < *state->started + limit) {
          deadline = *state->started + limit;
        } else {
          state->abandoned = given_up = true;
        }
      }
    }
    if (given_up) break;
    if (deadline) {
      // The time's end and the trip's wake the same receive: a stop of the caller then meets a
      // single wait, which gives way to it.
      timer.expires_at(*deadline);
      timer.async_wait([state](const asio::error_code& error) {
        if (!error) state->wake.try_send(asio::error_code{}, true);
      });
    } else {
      timer.cancel();
    }
    try {
      co_await state->wake.async_receive(asio::use_awaitable);
    } catch (...) {
      std::lock_guard lock(state->mutex);
      if (!state->looked) state->abandoned = true;
      throw;
    }
  }
  std::optional<G> work;
  {
    std::lock_guard lock(state->mutex);
    work = std::move(state->then);
  }
  auto without = [work = std::move(*work)]() mutable { return work(Found{}); };
  co_return co_await rt::blocking(std::move(without));
}
}  // namespace detail

// A look-up that may stall and the work that follows it, which must not be given up (a file's
// claim): both in one trip to the blocking pool, with one wake-up of the caller at its end.
// `then` gets the look-up's result, or none when it threw or when `limit` passed after it
// started (counted as in bounded); in that case the caller runs `then` on the pool itself and
// the stalled trip ends after its look-up. A stop of the caller before `then` began keeps the
// trip from running it; the stop ends the wait by throwing, as every wait here does.
template <class F, class G>
auto bounded_then(std::chrono::steady_clock::duration limit, F look_up, G then) {
  using L = std::invoke_result_t<F&>;
  using R = std::invoke_result_t<G&, std::optional<L>>;
  return detail::run_bounded_then<L, R>(limit, std::function<L()>(std::move(look_up)),
                                        std::function<R(std::optional<L>)>(std::move(then)));
}

}  // namespace jvr_engine::disk
