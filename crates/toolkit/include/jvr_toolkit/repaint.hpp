#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

namespace tk {

// Wakes the host's loop from any thread. The host cuts it off before it ends, so a handle
// kept past the host's end does nothing.
class RepaintHandle {
 public:
  struct Waker {
    std::mutex mutex;
    std::function<void(std::chrono::milliseconds)> wake;  // empty once the host has ended
  };

  RepaintHandle() = default;
  explicit RepaintHandle(std::shared_ptr<Waker> waker) : waker_(std::move(waker)) {}

  // A new frame now, or after the given time.
  void request(std::chrono::milliseconds after = {}) const {
    if (!waker_) return;
    std::lock_guard lock(waker_->mutex);
    if (waker_->wake) waker_->wake(after);
  }

 private:
  std::shared_ptr<Waker> waker_;
};

}  // namespace tk
