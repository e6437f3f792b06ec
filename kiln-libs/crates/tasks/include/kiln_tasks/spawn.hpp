#pragma once
// The one way the program starts a task on an executor. `spawn` wants a fault handler, which
// gets what the task throws; `spawn_to` hands the task's end, its exception with it, to a
// completion that takes the exception as the task's outcome. `keep_running` is the loop of a
// thread that runs an I/O context (`start_running` starts one): a handler that throws is told,
// and the thread runs on.

#include <asio/awaitable.hpp>
#include <asio/bind_cancellation_slot.hpp>
#include <asio/cancellation_signal.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/use_future.hpp>
#include <concepts>
#include <exception>
#include <type_traits>
#include <utility>

#include "kiln_tasks/fault.hpp"
#include "kiln_tasks/thread.hpp"

namespace kiln_tasks {
namespace detail {

// The completion of a task spawned on its own: its result is dropped, its exception told.
template <class OnFault>
struct Told {
  Place place;
  OnFault on_fault;

  template <class... Result>
  void operator()(std::exception_ptr thrown, Result&&...) {
    if (thrown) tell(on_fault, Fault{place, Fault::Kind::Threw, what_of(thrown)});
  }
};

template <class Token>
struct AwaiterToken : std::false_type {};
template <class Executor>
struct AwaiterToken<asio::use_awaitable_t<Executor>> : std::true_type {};
template <class Allocator>
struct AwaiterToken<asio::use_future_t<Allocator>> : std::true_type {};

template <class T>
struct Invocable {
  template <class F>
  static constexpr bool with_fault = std::is_invocable_v<F&, std::exception_ptr, T>;
};
template <>
struct Invocable<void> {
  template <class F>
  static constexpr bool with_fault = std::is_invocable_v<F&, std::exception_ptr>;
};

}  // namespace detail

// A completion that takes the task's exception as its outcome: use_awaitable (thrown in the
// awaiting coroutine), use_future (thrown by get), or a handler whose first argument is the
// exception. asio::detached, which drops it, is none.
template <class Token, class T>
concept TakesTheFault = !std::same_as<std::decay_t<Token>, asio::detached_t> &&
                        (detail::AwaiterToken<std::decay_t<Token>>::value ||
                         detail::Invocable<T>::template with_fault<std::decay_t<Token>>);

// Starts `task` on `executor` (an executor or an I/O context) on its own; its result is
// dropped. What it throws reaches `on_fault` on the executor, which tells it and fails the
// task's job; it never reaches the thread that runs the executor.
template <class Executor, class T, class OnFault>
requires FaultHandler<std::decay_t<OnFault>>
void spawn(Executor&& executor, Place place, asio::awaitable<T> task, OnFault&& on_fault) {
  asio::co_spawn(std::forward<Executor>(executor), std::move(task),
                 detail::Told<std::decay_t<OnFault>>{place, std::forward<OnFault>(on_fault)});
}

// The same, cancelled through `slot`.
template <class Executor, class T, class OnFault>
requires FaultHandler<std::decay_t<OnFault>>
void spawn(Executor&& executor, Place place, asio::awaitable<T> task, asio::cancellation_slot slot,
           OnFault&& on_fault) {
  asio::co_spawn(std::forward<Executor>(executor), std::move(task),
                 asio::bind_cancellation_slot(slot, detail::Told<std::decay_t<OnFault>>{
                                                        place, std::forward<OnFault>(on_fault)}));
}

// Starts `task` on `executor` and hands its end, its exception included, to `token`, whose
// owner makes the exception the outcome of the task's job.
template <class Executor, class T, class Token>
requires TakesTheFault<Token, T>
auto spawn_to(Executor&& executor, asio::awaitable<T> task, Token&& token) {
  return asio::co_spawn(std::forward<Executor>(executor), std::move(task),
                        std::forward<Token>(token));
}

// Runs `context` until it is stopped or out of work. A handler that throws is told to
// `on_fault` and the loop runs on, as asio lets it: one bad handler ends neither the thread nor
// the program.
template <class OnFault>
requires FaultHandler<OnFault>
void keep_running(asio::io_context& context, Place place, OnFault on_fault) {
  for (;;) {
    try {
      context.run();
      return;
    } catch (...) {
      tell(on_fault, Fault{place, Fault::Kind::Threw, what_of(std::current_exception())});
    }
  }
}

// A thread named after `place` that keeps `context` running; see start_thread.
template <class OnFault>
requires FaultHandler<OnFault>
[[nodiscard]] std::jthread start_running(asio::io_context& context, Place place, OnFault on_fault) {
  return start_thread(place, on_fault,
                      [&context, place, on_fault] { keep_running(context, place, on_fault); });
}

}  // namespace kiln_tasks
