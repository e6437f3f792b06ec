#include "limiter/notify.hpp"

#include <algorithm>
#include <asio/associated_cancellation_slot.hpp>
#include <asio/async_result.hpp>
#include <asio/cancellation_state.hpp>
#include <asio/error.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/system_error.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <tuple>
#include <utility>

namespace jvr_engine::limiter {

Notify::Waiter::Waiter(Notify& notify, const asio::any_io_executor& executor)
    : notify_(notify), timer_(executor) {}

Notify::Waiter::~Waiter() {
  std::lock_guard lock(notify_.mutex_);
  if (listed_) std::erase(notify_.waiters_, this);
}

void Notify::Waiter::enable() {
  std::lock_guard lock(notify_.mutex_);
  woken_ = false;
  if (!listed_) {
    notify_.waiters_.push_back(this);
    listed_ = true;
  }
}

asio::awaitable<void> Notify::Waiter::sleep(Clock::duration d) {
  // A cancellation that came while no wait was pending reaches no timer; it is only recorded.
  asio::cancellation_state state = co_await asio::this_coro::cancellation_state;
  if (state.cancelled() != asio::cancellation_type::none) {
    throw asio::system_error(asio::error::operation_aborted);
  }
  constexpr auto token = asio::experimental::as_tuple(asio::use_awaitable);
  // The look at the flag and the start of the wait share one lock with notify_waiters, so a
  // notification either finds the wait pending and cancels it or is seen here.
  auto [ec] = co_await asio::async_initiate<decltype(token), void(asio::error_code)>(
      [this, d](auto handler) {
        std::lock_guard lock(notify_.mutex_);
        timer_.expires_after(woken_ ? Clock::duration::zero() : d);
        timer_.async_wait(std::move(handler));
      },
      token);
  if (ec == asio::error::operation_aborted) {
    // The timer is also cancelled by notifications; only the task's own cancellation ends here.
    if (state.cancelled() != asio::cancellation_type::none) throw asio::system_error(ec);
  }
}

void Notify::notify_waiters() {
  std::lock_guard lock(mutex_);
  for (Waiter* waiter : waiters_) {
    waiter->woken_ = true;
    waiter->listed_ = false;
    waiter->timer_.cancel();
  }
  waiters_.clear();
}

}  // namespace jvr_engine::limiter
