#pragma once
// A counting semaphore for tasks: a waiting task holds no thread, and a permit is an object that
// gives itself back when it goes, so it can travel with the work it allows.

#include <asio/awaitable.hpp>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

namespace jvr_engine::verify {

class Permits {
 public:
  class Permit {
   public:
    Permit() = default;
    Permit(Permit&& other) noexcept;
    Permit& operator=(Permit&& other) noexcept;
    Permit(const Permit&) = delete;
    Permit& operator=(const Permit&) = delete;
    ~Permit();

   private:
    friend class Permits;
    explicit Permit(Permits* owner) : owner_(owner) {}
    Permits* owner_ = nullptr;
  };

  explicit Permits(std::size_t count) : free_(count) {}
  Permits(const Permits&) = delete;
  Permits& operator=(const Permits&) = delete;

  // Waits in turn for a permit; none when the awaiting coroutine's cancellation slot fires first.
  asio::awaitable<std::optional<Permit>> acquire();

  std::size_t available() const;

 private:
  struct Waiter;
  void release();
  // Leaves the queue, or hands on the permit it was given meanwhile.
  void leave(const std::shared_ptr<Waiter>& waiter);

  mutable std::mutex mutex_;
  std::size_t free_;
  std::deque<std::shared_ptr<Waiter>> queue_;
};

// The two permits all runs share: at most two files are hashed at once.
Permits& verification_permits();

}  // namespace jvr_engine::verify
