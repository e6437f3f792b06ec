#pragma once
// Paces received bytes to a rate. Callers book what they received and may run into debt; later
// supply pays it off, and until then they wait (acquire.hpp holds the asynchronous wait).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace jvr_engine::limiter {

using Clock = std::chrono::steady_clock;

struct Bucket {
  // Bytes that may pass now; negative while callers are in debt.
  double tokens = 0.0;
  // Every byte the bucket has produced; only grows, so debts are measured against it.
  double supplied = 0.0;
  // Raised each time the limit is switched off, which forgives every debt of before.
  std::uint64_t generation = 0;
  Clock::time_point last{};

  // Holds at most one second of supply, so a long pause never lets a burst through.
  void refill(std::uint64_t rate, Clock::time_point now);
};

// A debt: the caller may go on once the bucket has supplied `target` bytes, or at once when the
// limit was switched off since (`generation` moved on).
struct Wait {
  double target = 0.0;
  std::uint64_t generation = 0;

  bool operator==(const Wait&) const = default;
};

class Notify;

// Shared by every task that receives under it; all members are safe to call concurrently.
class Limiter {
 public:
  using Now = std::function<Clock::time_point()>;

  // Unlimited, with an empty bucket.
  Limiter();
  // With another clock, for tests.
  explicit Limiter(Now now);
  ~Limiter();
  Limiter(const Limiter&) = delete;
  Limiter& operator=(const Limiter&) = delete;

  // None and 0 both mean unlimited. Wakes every waiter when the rate changes.
  void set(std::optional<std::uint64_t> rate);
  // Books n bytes; a debt when the caller must wait before it goes on.
  std::optional<Wait> take(std::uint64_t n);
  // How long the debt still needs; none once it is paid or forgiven. Very long waits come in
  // slices of at most an hour, so a caller simply asks again.
  std::optional<Clock::duration> left(const Wait& wait);
  // Gives back bytes that were booked but will not be used.
  void refund(std::uint64_t n);
  // Bytes per second; 0 means unlimited.
  std::uint64_t get() const { return rate_.load(std::memory_order_acquire); }
  // Bytes booked minus bytes given back.
  std::uint64_t taken() const { return taken_.load(std::memory_order_relaxed); }

  // The rate-change notification; only the asynchronous wait uses it.
  Notify& notify() { return *notify_; }

 private:
  Now now_;
  std::unique_ptr<Notify> notify_;
  std::mutex mutex_;
  Bucket bucket_;
  std::atomic<std::uint64_t> rate_{0};
  std::atomic<std::uint64_t> taken_{0};
};

}  // namespace jvr_engine::limiter
