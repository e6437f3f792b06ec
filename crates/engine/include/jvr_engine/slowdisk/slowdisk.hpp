#pragma once
// A model of a slow disk: a write cache of fixed size that drains at a fixed rate. Writes and
// state flushes of a run go through it when the options carry one; no caller of the program
// sets it, tests and benchmarks do.

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <vector>

namespace jvr_engine::slowdisk {

using Clock = std::chrono::steady_clock;

struct Backlog {
  double bytes = 0.0;  // in the modelled cache
  Clock::time_point since = Clock::now();
};

struct DiskStats {
  std::vector<Clock::duration> flushes;
  Clock::duration stalled{};  // total time writes waited
  std::uint64_t stalls = 0;
};

// The drained backlog, held under its lock for the guard's life.
class LockedBacklog {
 public:
  LockedBacklog(std::unique_lock<std::mutex> lock, Backlog& level)
      : lock_(std::move(lock)), level_(&level) {}

  Backlog& operator*() const { return *level_; }
  Backlog* operator->() const { return level_; }

 private:
  std::unique_lock<std::mutex> lock_;
  Backlog* level_;
};

// Shared by reference: every run and saver holding it sees one disk. Blocking: call it from
// the blocking pool only.
class SlowDisk {
 public:
  // rate 0 switches the cache model off.
  SlowDisk(std::uint64_t rate, std::uint64_t cache, Clock::duration sync_delay);
  SlowDisk(const SlowDisk&) = delete;
  SlowDisk& operator=(const SlowDisk&) = delete;

  std::uint64_t rate() const { return rate_; }
  std::uint64_t cache() const { return cache_; }
  Clock::duration sync_delay() const { return sync_delay_; }

  // The backlog after draining, under its lock.
  LockedBacklog backlog();
  // None: room now (the bytes are booked); else how long until there is.
  std::optional<Clock::duration> room_in(std::uint64_t n);
  // Waits for room for n bytes, then runs f, while flushes are kept out.
  void write(std::uint64_t n, const std::function<void()>& f);
  // Waits the fixed delay (not when urgent) and for the backlog to drain, then runs f alone.
  void flush(bool urgent, const std::function<void()>& f);

  DiskStats stats() const;

 private:
  std::uint64_t rate_;
  std::uint64_t cache_;
  Clock::duration sync_delay_;
  std::shared_mutex gate_;
  std::mutex level_lock_;
  Backlog level_;
  mutable std::mutex stats_lock_;
  DiskStats stats_;
};

}  // namespace jvr_engine::slowdisk
