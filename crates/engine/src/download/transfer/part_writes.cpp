/*
 * Queues writes under a lock and has a single pool task at a time run them in the order given;
 * draining_ tells whether that task exists.
 */
#include "download/transfer/part_writes.hpp"

#include <asio/post.hpp>
#include <utility>

#include "jvr_engine/rt/runtime.hpp"

namespace jvr_engine::download {

std::size_t PartWrites::run(std::move_only_function<void()> write) {
  std::size_t ahead = 0;
  {
    std::lock_guard guard(lock_);
    ahead = in_line_++;
    waiting_.push_back(std::move(write));
    if (draining_) return ahead;
    draining_ = true;
  }
  asio::post(rt::blocking_pool(), [self = shared_from_this()] { self->drain(); });
  return ahead;
}

bool PartWrites::wrote(std::uint64_t bytes, std::uint64_t step) {
  since_start_ += bytes;
  if (since_start_ < step) return false;
  since_start_ = 0;
  return true;
}

void PartWrites::drain() {
  std::vector<std::move_only_function<void()>> now;
  for (;;) {
    {
      std::lock_guard guard(lock_);
      now.clear();
      // The flag falls under the same lock that found the queue empty, so a write queued
      // afterwards posts a new task.
      if (waiting_.empty()) {
        draining_ = false;
        return;
      }
      std::swap(now, waiting_);
    }
    for (auto& write : now) {
      write();
      // What the write held, the part file among it, goes before the next one runs.
      write = nullptr;
      // Counted down only after the write: with one running and two waiting, run returns 3.
      std::lock_guard guard(lock_);
      --in_line_;
    }
  }
}

}  // namespace jvr_engine::download
