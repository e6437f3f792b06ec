/*
 * Supplies the engine's real clock, a thin layer over std::chrono::steady_clock whose sleeps run
 * as coroutines on the caller's own executor.
 */
#include "jvr_engine/rt/clock.hpp"

#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

namespace jvr_engine::rt {
namespace {

class SteadyClock final : public Clock {
 public:
  time_point now() const override { return std::chrono::steady_clock::now(); }

  // A time already past completes the wait without delay; a cancelled wait throws from the
  // co_await.
  asio::awaitable<void> sleep_until(time_point at) const override {
    asio::steady_timer timer(co_await asio::this_coro::executor, at);
    co_await timer.async_wait(asio::use_awaitable);
  }

  std::chrono::steady_clock::time_point steady(time_point at) const override { return at; }
};

}  // namespace

std::shared_ptr<const Clock> steady_clock() {
  // Without state: one for the whole process.
  static const std::shared_ptr<const Clock> clock = std::make_shared<const SteadyClock>();
  return clock;
}

}  // namespace jvr_engine::rt
