#pragma once
// A clock the test moves: a wait on it ends when advance() reaches its instant, never on its
// own, so that time-outs, retries and periods run without real sleeping. A wait stays
// cancellable through its coroutine's cancellation slot.

#include <algorithm>
#include <asio/experimental/concurrent_channel.hpp>
#include <asio/system_executor.hpp>
#include <asio/use_awaitable.hpp>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "jvr_engine/rt/clock.hpp"

namespace jvr_engine::fakes {

class FakeClock final : public rt::Clock {
 public:
  time_point now() const override {
    std::lock_guard guard(lock_);
    return now_;
  }

  asio::awaitable<void> sleep_until(time_point at) const override {
    // The channel only needs an executor for its waiters; they resume on their own.
    auto wake = std::make_shared<Wake>(asio::system_executor(), 1);
    {
      std::lock_guard guard(lock_);
      if (at <= now_) co_return;
      sleepers_.push_back(Sleeper{at, wake});
    }
    asleep_.notify_all();
    // However the wait ends, it is no sleeper any more.
    const Leave leave{*this, wake.get()};
    co_await wake->async_receive(asio::use_awaitable);
  }

  std::chrono::steady_clock::time_point steady(time_point at) const override {
    return std::chrono::steady_clock::now() + std::max(at - now(), duration::zero());
  }

  // Moves the time on; every wait whose instant it reaches ends.
  void advance(duration d) {
    std::vector<std::shared_ptr<Wake>> due;
    {
      std::lock_guard guard(lock_);
      now_ += d;
      const auto waiting = std::partition(sleepers_.begin(), sleepers_.end(),
                                          [this](const Sleeper& s) { return s.at > now_; });
      for (auto it = waiting; it != sleepers_.end(); ++it)
        due.push_back(it->wake);
      sleepers_.erase(waiting, sleepers_.end());
    }
    for (const auto& wake : due)
      wake->try_send(asio::error_code(), true);
  }

  // How long each wait still has to go, shortest first.
  std::vector<duration> waits() const {
    std::lock_guard guard(lock_);
    std::vector<duration> out;
    for (const Sleeper& s : sleepers_)
      out.push_back(s.at - now_);
    std::sort(out.begin(), out.end());
    return out;
  }

  // Whether `count` waits are pending within the real time `limit`: for the test to move the
  // time only once the code under test waits.
  bool await_sleepers(std::size_t count, std::chrono::steady_clock::duration limit) const {
    std::unique_lock guard(lock_);
    return asleep_.wait_for(guard, limit, [&] { return sleepers_.size() >= count; });
  }
  // Whether a wait with at least `least` to go is pending within the real time `limit`.
  bool await_wait_of(duration least, std::chrono::steady_clock::duration limit) const {
    std::unique_lock guard(lock_);
    return asleep_.wait_for(guard, limit, [&] {
      return std::any_of(sleepers_.begin(), sleepers_.end(),
                         [&](const Sleeper& s) { return s.at - now_ >= least; });
    });
  }

  // Moves the time to the end of the shortest wait; false when nobody waits.
  bool advance_to_next() {
    const std::vector<duration> left = waits();
    if (left.empty()) return false;
    advance(left.front());
    return true;
  }

 private:
  using Wake = asio::experimental::concurrent_channel<void(asio::error_code, bool)>;

  struct Sleeper {
    time_point at;
    std::shared_ptr<Wake> wake;
  };

  struct Leave {
    const FakeClock& clock;
    const Wake* wake;
    ~Leave() {
      std::lock_guard guard(clock.lock_);
      std::erase_if(clock.sleepers_, [this](const Sleeper& s) { return s.wake.get() == wake; });
    }
  };

  mutable std::mutex lock_;
  mutable std::condition_variable asleep_;
  time_point now_ = std::chrono::steady_clock::now();
  mutable std::vector<Sleeper> sleepers_;
};

}  // namespace jvr_engine::fakes
