#pragma once
// Time as the engine reads it and waits for it: the steady clock and Asio's timers in the
// program, a clock the test moves in tests, so that time-outs and retries run without waiting.
// Include only in asynchronous code: this header brings Asio with it.

#include <asio/awaitable.hpp>
#include <chrono>
#include <memory>

namespace jvr_engine::rt {

class Clock {
 public:
  using time_point = std::chrono::steady_clock::time_point;
  using duration = std::chrono::steady_clock::duration;

  virtual ~Clock() = default;

  virtual time_point now() const = 0;
  // Ends once now() reached `at`, at once when it already has. Cancelled through the awaiting
  // coroutine's cancellation slot, it ends at once by throwing asio's operation_aborted.
  virtual asio::awaitable<void> sleep_until(time_point at) const = 0;
  // The steady clock's instant for `at`, for waits that only the steady clock can time (a
  // socket's read): they then end no later than `at` would on this clock.
  virtual std::chrono::steady_clock::time_point steady(time_point at) const = 0;
};

// The steady clock and Asio's timers: the clock of everything outside tests.
std::shared_ptr<const Clock> steady_clock();

}  // namespace jvr_engine::rt
