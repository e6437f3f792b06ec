#pragma once
// The part file's writes of one run, from all its connections, done one after another by one
// task on the blocking pool: a connection's batch waits in line instead of waking a thread of
// its own, and while the disk keeps the task busy it takes every batch that came meanwhile
// without going back to sleep.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace jvr_engine::download {

class PartWrites : public std::enable_shared_from_this<PartWrites> {
 public:
  // Runs `write` on the blocking pool after the writes handed in before it; the writes ahead of
  // it, the one being written among them.
  std::size_t run(std::move_only_function<void()> write);

  // The bytes the run's writers have queued or handed in and not yet written.
  void hold(std::uint64_t bytes) { held_.fetch_add(bytes, std::memory_order_relaxed); }
  void release(std::uint64_t bytes) { held_.fetch_sub(bytes, std::memory_order_relaxed); }
  std::uint64_t held() const { return held_.load(std::memory_order_relaxed); }

  // Inside a write: counts its bytes, true once `step` of them were written since the last true.
  bool wrote(std::uint64_t bytes, std::uint64_t step);

 private:
  void drain();

  std::mutex lock_;
  std::vector<std::move_only_function<void()>> waiting_;
  bool draining_ = false;
  std::size_t in_line_ = 0;  // handed in and not yet written, under lock_
  std::atomic<std::uint64_t> held_{0};
  std::uint64_t since_start_ = 0;  // the writes run one at a time
};

}  // namespace jvr_engine::download
