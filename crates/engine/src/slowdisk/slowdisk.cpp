/*
 * Imitates a disk that drains `rate` bytes a second from a cache of `cache` bytes. write sleeps
 * until its bytes fit the modelled backlog, and flush sleeps until the backlog would have drained,
 * then empties it. Writers share gate_, while a flush that takes it keeps them all out.
 */
#include "jvr_engine/slowdisk/slowdisk.hpp"

#include <algorithm>
#include <thread>

namespace jvr_engine::slowdisk {
namespace {

constexpr Clock::duration kLongestNap = std::chrono::milliseconds(20);
constexpr Clock::duration kStall = std::chrono::milliseconds(1);

Clock::duration seconds(double s) {
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
}

}  // namespace

SlowDisk::SlowDisk(std::uint64_t rate, std::uint64_t cache, Clock::duration sync_delay)
    : rate_(rate), cache_(cache), sync_delay_(sync_delay) {}

// Drains the level for the time since the last call, never below zero. The result holds
// level_lock_, so it must be gone before the same thread calls this again.
LockedBacklog SlowDisk::backlog() {
  std::unique_lock lock(level_lock_);
  const Clock::time_point now = Clock::now();
  const double elapsed = std::chrono::duration<double>(now - level_.since).count();
  level_.bytes = std::max(0.0, level_.bytes - static_cast<double>(rate_) * elapsed);
  level_.since = now;
  return LockedBacklog(std::move(lock), level_);
}

// None means go ahead, with the bytes already counted; a duration means nothing was added and the
// caller must ask again.
std::optional<Clock::duration> SlowDisk::room_in(std::uint64_t n) {
  LockedBacklog level = backlog();
  const double want = static_cast<double>(n);
  // Without a rate the cache never drains, so there is nothing to wait for.
  if (rate_ == 0) return std::nullopt;
  // An empty cache takes a write of any size; one larger than the cache would otherwise wait
  // forever.
  if (level->bytes == 0.0 || level->bytes + want <= static_cast<double>(cache_)) {
    level->bytes += want;
    return std::nullopt;
  }
  // With rate 100, cache 1000, level 900 and 300 bytes wanted, 200 are over: a wait of 2 s.
  const double over = level->bytes + want - static_cast<double>(cache_);
  return seconds(over / static_cast<double>(rate_));
}

void SlowDisk::write(std::uint64_t n, const std::function<void()>& f) {
  const Clock::time_point start = Clock::now();
  std::shared_lock gate(gate_);
  if (rate_ != 0) {
    while (std::optional<Clock::duration> wait = room_in(n)) {
      std::this_thread::sleep_for(std::min(*wait, kLongestNap));
    }
  }
  // This includes the wait for gate_, so a flush in progress counts as a stall too.
  const Clock::duration waited = Clock::now() - start;
  if (waited >= kStall) {
    std::lock_guard lock(stats_lock_);
    stats_.stalls += 1;
    stats_.stalled += waited;
  }
  f();
}

void SlowDisk::flush(bool urgent, const std::function<void()>& f) {
  const Clock::time_point start = Clock::now();
  std::unique_lock gate(gate_, std::defer_lock);
  // Only an urgent flush without a rate goes ahead beside running writers.
  if (!urgent || rate_ != 0) gate.lock();
  Clock::duration nap = urgent ? Clock::duration::zero() : sync_delay_;
  if (rate_ != 0) nap += seconds(backlog()->bytes / static_cast<double>(rate_));
  std::this_thread::sleep_for(nap);
  backlog()->bytes = 0.0;
  f();
  const Clock::duration took = Clock::now() - start;
  std::lock_guard lock(stats_lock_);
  stats_.flushes.push_back(took);
}

DiskStats SlowDisk::stats() const {
  std::lock_guard lock(stats_lock_);
  return stats_;
}

}  // namespace jvr_engine::slowdisk
