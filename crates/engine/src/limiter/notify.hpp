#pragma once
// Wakes every registered waiter at once. A waiter registers before it looks at the bucket, so a
// rate change that comes between its look and its sleep still ends that sleep.

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/steady_timer.hpp>
#include <mutex>
#include <vector>

#include "jvr_engine/limiter/limiter.hpp"

namespace jvr_engine::limiter {

class Notify {
 public:
  // One task's registration; it leaves the list when it is destroyed.
  class Waiter {
   public:
    Waiter(Notify& notify, const asio::any_io_executor& executor);
    ~Waiter();
    Waiter(const Waiter&) = delete;
    Waiter& operator=(const Waiter&) = delete;

    // Registers for the next notification.
    void enable();
    // Sleeps for d, or less when notified since the last enable. Throws operation_aborted when
    // the task is cancelled.
    asio::awaitable<void> sleep(Clock::duration d);

   private:
    friend class Notify;
    Notify& notify_;
    asio::steady_timer timer_;
    bool woken_ = false;
    bool listed_ = false;
  };

  // Wakes every task registered now; later registrations wait for the next call.
  void notify_waiters();

 private:
  // Guards the list and every listed waiter's timer and flags.
  std::mutex mutex_;
  std::vector<Waiter*> waiters_;
};

}  // namespace jvr_engine::limiter
