#include "jvr_engine/limiter/limiter.hpp"

#include <algorithm>
#include <utility>

#include "limiter/notify.hpp"

namespace jvr_engine::limiter {
namespace {

// Keeps a wait representable however small the rate; the waiter then asks again.
constexpr std::chrono::duration<double> kLongestSlice = std::chrono::hours(1);

}  // namespace

void Bucket::refill(std::uint64_t rate, Clock::time_point now) {
  const Clock::duration elapsed = now > last ? now - last : Clock::duration::zero();
  last = now;
  if (rate == 0) return;
  const double per_second = static_cast<double>(rate);
  const double gained = std::chrono::duration<double>(elapsed).count() * per_second;
  supplied += gained;
  tokens = std::min(tokens + gained, per_second);
}

Limiter::Limiter() : Limiter(Now(&Clock::now)) {}

Limiter::Limiter(Now now) : now_(std::move(now)), notify_(std::make_unique<Notify>()) {
  bucket_.last = now_();
}

Limiter::~Limiter() = default;

void Limiter::set(std::optional<std::uint64_t> rate) {
  const std::uint64_t next = rate.value_or(0);
  {
    std::lock_guard lock(mutex_);
    const std::uint64_t old = rate_.load(std::memory_order_relaxed);
    if (next == old) return;
    // Time already passed is paid at the rate that was in force.
    bucket_.refill(old, now_());
    if (next == 0) {
      bucket_.tokens = 0.0;
      bucket_.generation += 1;
    }
    rate_.store(next, std::memory_order_release);
  }
  notify_->notify_waiters();
}

std::optional<Wait> Limiter::take(std::uint64_t n) {
  taken_.fetch_add(n, std::memory_order_relaxed);
  if (get() == 0) return std::nullopt;
  std::lock_guard lock(mutex_);
  const std::uint64_t rate = rate_.load(std::memory_order_relaxed);
  if (rate == 0) return std::nullopt;
  bucket_.refill(rate, now_());
  bucket_.tokens -= static_cast<double>(n);
  if (bucket_.tokens >= 0.0) return std::nullopt;
  return Wait{bucket_.supplied - bucket_.tokens, bucket_.generation};
}

std::optional<Clock::duration> Limiter::left(const Wait& wait) {
  std::lock_guard lock(mutex_);
  const std::uint64_t rate = rate_.load(std::memory_order_relaxed);
  if (rate == 0 || bucket_.generation != wait.generation) return std::nullopt;
  bucket_.refill(rate, now_());
  const double missing = wait.target - bucket_.supplied;
  if (missing < 1.0) return std::nullopt;
  const std::chrono::duration<double> seconds(missing / static_cast<double>(rate));
  return std::chrono::ceil<Clock::duration>(std::min(seconds, kLongestSlice));
}

void Limiter::refund(std::uint64_t n) {
  std::uint64_t now = taken_.load(std::memory_order_relaxed);
  while (!taken_.compare_exchange_weak(now, now - std::min(now, n), std::memory_order_relaxed)) {
  }
  if (get() == 0) return;
  std::lock_guard lock(mutex_);
  if (rate_.load(std::memory_order_relaxed) == 0) return;
  bucket_.tokens += static_cast<double>(n);
}

}  // namespace jvr_engine::limiter
