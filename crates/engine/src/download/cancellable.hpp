#pragma once
// Every wait of a download's code gives way to its stop: the awaiting coroutine's cancellation
// slot (or_cancelled), and the one bridge from a thread's stop token to that slot
// (until_stopped). Include only in asynchronous code: this header brings Asio with it.

#include <asio/any_io_executor.hpp>
#include <asio/associated_cancellation_slot.hpp>
#include <asio/associated_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/awaitable.hpp>
#include <asio/bind_cancellation_slot.hpp>
#include <asio/bind_executor.hpp>
#include <asio/cancellation_signal.hpp>
#include <asio/cancellation_state.hpp>
#include <asio/error.hpp>
#include <asio/post.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <exception>
#include <expected>
#include <memory>
#include <optional>
#include <stop_token>
#include <system_error>
#include <utility>

#include "jvr_engine/download/error.hpp"
#include "kiln_tasks/spawn.hpp"

namespace jvr_engine::download {

namespace detail {
// The executor itself when it is a strand, else a new strand over it.
asio::any_io_executor strand_of(const asio::any_io_executor& executor);

// In an optional: a spawn wants a result it can make empty for a task that threw.
template <class T>
asio::awaitable<std::optional<T>> checked_in(asio::awaitable<T> task) {
  co_await asio::this_coro::throw_if_cancelled(false);
  co_return std::optional<T>(co_await std::move(task));
}

// Starts the task on the strand bound to the signal. A cancellation of the awaiting coroutine
// is passed on to the task through the same signal, so the task answers to both.
struct Spawn {
  asio::any_io_executor strand;
  std::shared_ptr<asio::cancellation_signal> signal;

  template <class Handler, class T>
  void operator()(Handler handler, asio::awaitable<T> task) const {
    auto outer = asio::get_associated_cancellation_slot(handler);
    if (outer.is_connected()) {
      outer.assign([signal = signal, strand = strand](asio::cancellation_type type) {
        asio::post(strand, [signal, type] { signal->emit(type); });
      });
    }
    auto home = asio::get_associated_executor(handler);
    auto deliver = [handler = std::move(handler)](std::exception_ptr fault, T value) mutable {
      // The awaiter's slot is only touched on the awaiter's executor, where this runs.
      asio::get_associated_cancellation_slot(handler).clear();
      std::move(handler)(std::move(fault), std::move(value));
    };
    // The task's exception goes on to the awaiter, as the task's outcome.
    kiln_tasks::spawn_to(
        strand, std::move(task),
        asio::bind_cancellation_slot(signal->slot(),
                                     asio::bind_executor(std::move(home), std::move(deliver))));
  }
};
}  // namespace detail

// True once the coroutine's cancellation slot fired, also when no operation was pending then.
inline bool cancelled(const asio::cancellation_state& state) {
  return state.cancelled() != asio::cancellation_type::none;
}

// The task's result, or Cancelled when the slot of the coroutine that awaits it has fired:
// before the task starts (it then never starts), or while it runs, when the task's failure or
// the system error it throws (operation_aborted, channel_cancelled) is the cancellation's doing.
// A task that succeeds keeps its value, as if it came first.
template <class T>
asio::awaitable<std::expected<T, Error>> or_cancelled(
    asio::awaitable<std::expected<T, Error>> task) {
  using Result = std::expected<T, Error>;
  const asio::cancellation_state state = co_await asio::this_coro::cancellation_state;
  if (cancelled(state)) co_return Result(std::unexpected(Error(Error::Cancelled{})));
  std::optional<Result> result;
  try {
    result.emplace(co_await std::move(task));
  } catch (const std::system_error&) {
    if (!cancelled(state)) throw;
  }
  if (result && (*result || !cancelled(state))) co_return std::move(*result);
  co_return Result(std::unexpected(Error(Error::Cancelled{})));
}

// Where a thread's stop token meets the slots: the task runs on a strand of the caller's
// executor bound to a cancellation signal of its own, which that strand emits (terminal) once
// the token stops; one stop callback for the whole task, whatever it awaits. Inside, awaits do
// not throw on a cancellation: the task meets it where it looks (or_cancelled), so that its
// clean-up still runs. Cancelled at once when the token already stopped; a token that cannot
// stop leaves the task to the caller's own slot.
template <class T>
asio::awaitable<std::expected<T, Error>> until_stopped(
    std::stop_token token, asio::awaitable<std::expected<T, Error>> task) {
  using Result = std::expected<T, Error>;
  if (token.stop_requested()) co_return Result(std::unexpected(Error(Error::Cancelled{})));
  if (!token.stop_possible()) co_return co_await std::move(task);
  const asio::any_io_executor strand = detail::strand_of(co_await asio::this_coro::executor);
  // Shared with the callback: an emit posted just before the task ended finds the signal (and
  // the task's cancellation state, which lives in it) still there, and no operation waiting.
  auto signal = std::make_shared<asio::cancellation_signal>();
  auto emit = [signal, strand] {
    asio::post(strand, [signal] { signal->emit(asio::cancellation_type::terminal); });
  };
  std::stop_callback<decltype(emit)> on_stop(token, std::move(emit));
  auto child = detail::checked_in(std::move(task));
  auto running = asio::async_initiate<decltype(asio::use_awaitable),
                                      void(std::exception_ptr, std::optional<Result>)>(
      detail::Spawn{strand, signal}, asio::use_awaitable, std::move(child));
  std::optional<Result> result = co_await std::move(running);
  co_return std::move(*result);
}

}  // namespace jvr_engine::download
