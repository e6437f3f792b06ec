/*
 * Keeps the script engine's memory within a budget by storing each block's size in front of it,
 * since the engine passes no old size to reallocate or release. The budget counts the requested
 * sizes only, not the headers.
 */
#include "heap.hpp"

#include <cstdlib>
#include <cstring>

namespace jvr_pacrunner {
namespace {

// Each block starts with its size, padded so that the engine's part stays suitably aligned.
constexpr std::size_t kHeader = alignof(std::max_align_t);

std::byte* base_of(void* block) {
  return static_cast<std::byte*>(block) - kHeader;
}

std::size_t size_of(void* block) {
  std::size_t size = 0;
  std::memcpy(&size, base_of(block), sizeof size);
  return size;
}

void* finish(std::byte* base, std::size_t size) {
  std::memcpy(base, &size, sizeof size);
  return base + kHeader;
}

}  // namespace

bool CountingHeap::take(std::size_t size) {
  // used_ never exceeds limit_, so the subtraction cannot wrap as used_ + size could: with a limit
  // of 100 and 90 used, 20 > 10 is refused.
  if (size > limit_ - used_) {
    refused_ = true;
    return false;
  }
  used_ += size;
  return true;
}

void* CountingHeap::allocate(void* self, std::size_t size) {
  auto& heap = *static_cast<CountingHeap*>(self);
  if (!heap.take(size)) return nullptr;
  auto* base = static_cast<std::byte*>(std::malloc(kHeader + size));
  if (base == nullptr) {
    heap.used_ -= size;
    return nullptr;
  }
  return finish(base, size);
}

void* CountingHeap::reallocate(void* self, void* block, std::size_t size) {
  auto& heap = *static_cast<CountingHeap*>(self);
  if (block == nullptr) return allocate(self, size);
  if (size == 0) {
    release(self, block);
    return nullptr;
  }
  const std::size_t old = size_of(block);
  // Growth is charged before realloc and shrinkage credited after it, so a failure leaves the
  // count matching the old block: going from 100 to 160 bytes charges 60.
  if (size > old && !heap.take(size - old)) return nullptr;
  auto* base = static_cast<std::byte*>(std::realloc(base_of(block), kHeader + size));
  if (base == nullptr) {
    // The old block is still there and still counted.
    if (size > old) heap.used_ -= size - old;
    return nullptr;
  }
  if (size < old) heap.used_ -= old - size;
  return finish(base, size);
}

void CountingHeap::release(void* self, void* block) {
  if (block == nullptr) return;
  auto& heap = *static_cast<CountingHeap*>(self);
  heap.used_ -= size_of(block);
  std::free(base_of(block));
}

}  // namespace jvr_pacrunner
