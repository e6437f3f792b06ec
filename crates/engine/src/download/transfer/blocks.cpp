#include "download/transfer/blocks.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <new>
#include <utility>

namespace jvr_engine::download {

void Unmap::operator()(std::uint8_t* bytes) const {
  ::munmap(bytes, length);
}

Block BlockPool::take() {
  {
    std::lock_guard guard(lock_);
    if (!spares_.empty()) {
      Block block = std::move(spares_.back());
      spares_.pop_back();
      return block;
    }
  }
  void* room = ::mmap(nullptr, block_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (room == MAP_FAILED) throw std::bad_alloc();
  return Block{
      std::unique_ptr<std::uint8_t[], Unmap>(static_cast<std::uint8_t*>(room), Unmap{block_})};
}

void BlockPool::give(Block block) {
  if (!block.bytes) return;
  block.size = 0;
  std::lock_guard guard(lock_);
  if (spares_.size() < keep_) spares_.push_back(std::move(block));
}

std::size_t BlockPool::spares() const {
  std::lock_guard guard(lock_);
  return spares_.size();
}

std::size_t block_size(std::uint32_t connections) {
  constexpr std::size_t kFilling = 16 * kBufferSize;
  // Past 32 connections each one's two buffers, the one it fills and the one being written,
  // are most of the run's memory.
  constexpr std::size_t kFillingMany = 8 * kBufferSize;
  constexpr std::size_t kSmallest = 32'768;
  const std::uint32_t n = std::clamp<std::uint32_t>(connections, 1, 128);
  const std::size_t share = (n > 32 ? kFillingMany : kFilling) / n;
  return std::clamp(share, kSmallest, kBufferSize);
}

std::size_t pool_spares(std::uint32_t connections) {
  return 2 * static_cast<std::size_t>(std::clamp<std::uint32_t>(connections, 1, 128));
}

}  // namespace jvr_engine::download
