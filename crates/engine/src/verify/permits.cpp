/*
 * Hands out a fixed number of permits to coroutines and queues those that find none free. free_
 * and queue_ change under mutex_, and a task queues only while free_ is 0, so a waiting task means
 * there is no free permit. A returned permit goes straight to the front waiter without passing
 * through free_, so a newcomer cannot overtake the queue.
 */
#include "verify/permits.hpp"

#include <algorithm>
#include <asio/cancellation_state.hpp>
#include <asio/experimental/concurrent_channel.hpp>
#include <asio/redirect_error.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <utility>

namespace jvr_engine::verify {

struct Permits::Waiter {
  explicit Waiter(const asio::any_io_executor& executor) : wake(executor, 1) {}
  bool granted = false;  // under the owner's mutex
  // A wake-up call; the flag means nothing (Asio 1.22 cannot make a channel of error_code alone).
  asio::experimental::concurrent_channel<void(asio::error_code, bool)> wake;
};

Permits::Permit::Permit(Permit&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)) {}

Permits::Permit& Permits::Permit::operator=(Permit&& other) noexcept {
  if (this != &other) {
    if (owner_) owner_->release();
    owner_ = std::exchange(other.owner_, nullptr);
  }
  return *this;
}

Permits::Permit::~Permit() {
  if (owner_) owner_->release();
}

std::size_t Permits::available() const {
  std::lock_guard lock(mutex_);
  return free_;
}

void Permits::release() {
  std::lock_guard lock(mutex_);
  if (queue_.empty()) {
    ++free_;
    return;
  }
  auto next = std::move(queue_.front());
  queue_.pop_front();
  next->granted = true;
  // A waiter is popped before it is woken, so it gets one send at most and the one-place buffer
  // has room. The message is kept if the task is not receiving yet.
  next->wake.try_send(asio::error_code{}, true);
}

void Permits::leave(const std::shared_ptr<Waiter>& waiter) {
  bool granted = false;
  {
    std::lock_guard lock(mutex_);
    granted = waiter->granted;
    if (!granted) std::erase(queue_, waiter);
  }
  // release() locks mutex_ itself, so it may run only after the scope above has unlocked it.
  if (granted) release();
}

asio::awaitable<std::optional<Permits::Permit>> Permits::acquire() {
  const asio::cancellation_state state = co_await asio::this_coro::cancellation_state;
  auto waiter = std::make_shared<Waiter>(co_await asio::this_coro::executor);
  {
    std::lock_guard lock(mutex_);
    if (state.cancelled() != asio::cancellation_type::none) co_return std::nullopt;
    if (free_ > 0) {
      --free_;
      // Moving the temporary into the result clears its owner, so its destructor does not call
      // release() under this lock.
      co_return Permit(this);
    }
    queue_.push_back(waiter);
  }
  // Whatever ends the wait early (the slot, or an exception) leaves the queue without losing a
  // permit granted at that moment.
  struct Leave {
    Permits* self;
    std::shared_ptr<Waiter> waiter;
    bool armed = true;
    ~Leave() {
      if (armed) self->leave(waiter);
    }
  } leave_guard{this, waiter};
  for (;;) {
    asio::error_code failed;
    co_await waiter->wake.async_receive(asio::redirect_error(asio::use_awaitable, failed));
    {
      std::lock_guard lock(mutex_);
      // The grant is tested before the cancellation, so a permit that arrives together with a
      // cancel is still returned.
      if (waiter->granted) {
        leave_guard.armed = false;
        co_return Permit(this);
      }
    }
    if (state.cancelled() != asio::cancellation_type::none) co_return std::nullopt;
  }
}

Permits& verification_permits() {
  static Permits permits(2);
  return permits;
}

}  // namespace jvr_engine::verify
