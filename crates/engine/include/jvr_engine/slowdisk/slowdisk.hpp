#pragma once
// A model of a slow disk: a write cache of fixed size that drains at a fixed rate. Writes and
// state flushes of a run go through it when the options carry one; no caller of the program
// sets it, tests and benchmarks do.

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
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

// Shared by reference: every run and saver holding it sees one disk. Blocking: call it from
// the blocking pool only.
class SlowDisk {
 public:
  // rate 0 switches the cache model off.
  SlowDisk(std::uint64_t rate, std::uint64_t cache, Clock::duration sync_delay);

  std::uint64_t rate() const { return rate_; }
  std::uint64_t cache() const { return cache_; }

  // The backlog after draining, under its lock.
  std::unique_lock<std::mutex> backlog(Backlog*& out);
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
