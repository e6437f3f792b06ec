#pragma once

#include <cstddef>

namespace jvr_pacrunner {

// The script engine's allocator: plain malloc with a budget, so that a script that allocates
// without end fails with the engine's out-of-memory error instead of taking the process down.
class CountingHeap {
 public:
  explicit CountingHeap(std::size_t limit) : limit_(limit) {}
  CountingHeap(const CountingHeap&) = delete;
  CountingHeap& operator=(const CountingHeap&) = delete;

  // The engine's allocation functions; `self` is the CountingHeap.
  static void* allocate(void* self, std::size_t size);
  static void* reallocate(void* self, void* block, std::size_t size);
  static void release(void* self, void* block);

  std::size_t used() const { return used_; }
  // Whether an allocation was ever refused for the budget.
  bool refused() const { return refused_; }

 private:
  bool take(std::size_t size);

  std::size_t limit_;
  std::size_t used_ = 0;
  bool refused_ = false;
};

}  // namespace jvr_pacrunner
