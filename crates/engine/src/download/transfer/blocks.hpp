#pragma once
// The buffers of one run, shared by its connections: a buffer a write has emptied goes
// to whichever connection needs one next, so that the run holds about what its connections
// have in use together rather than a spare set per connection, and a request that ends leaves
// its buffers to the next instead of to the allocator.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace jvr_engine::download {

// The largest buffer; a run of many connections takes smaller ones (block_size).
inline constexpr std::size_t kBufferSize = 262'144;

// Returns a buffer's pages to the system at once: buffers come and go with the disk's lag, and
// the allocator's heap would keep the peak.
struct Unmap {
  std::size_t length = kBufferSize;
  void operator()(std::uint8_t* bytes) const;
};

// Room for the part file's next bytes, `size` of them filled.
struct Block {
  std::unique_ptr<std::uint8_t[], Unmap> bytes;
  std::size_t size = 0;
  std::size_t room() const { return bytes.get_deleter().length; }
};

class BlockPool {
 public:
  // Keeps at most `spares` emptied buffers of `block` bytes for reuse; the rest go back to the
  // system.
  explicit BlockPool(std::size_t spares, std::size_t block = kBufferSize)
      : keep_(spares), block_(block) {}

  std::size_t block_size() const { return block_; }

  // An empty buffer: a kept one, or a new one.
  Block take();
  void give(Block block);

  std::size_t spares() const;

  // The bytes the run's connections have landed in its buffers ahead of their readers, past
  // their shares.
  std::uint64_t ahead() const { return ahead_.load(std::memory_order_relaxed); }
  void add_ahead(std::uint64_t bytes) { ahead_.fetch_add(bytes, std::memory_order_relaxed); }
  void drop_ahead(std::uint64_t bytes) { ahead_.fetch_sub(bytes, std::memory_order_relaxed); }

 private:
  std::atomic<std::uint64_t> ahead_{0};
  mutable std::mutex lock_;
  std::vector<Block> spares_;
  std::size_t keep_;
  std::size_t block_;
};

// What a run keeps spare: two buffers per connection, enough for a batch on its way while the
// next fills.
std::size_t pool_spares(std::uint32_t connections);

// The buffer of a run: 256 KiB up to sixteen connections; beyond, the connections share 4 MiB
// of buffers being filled (2 MiB past 32 connections), 32 KiB each at the least, so that memory
// does not grow with them.
std::size_t block_size(std::uint32_t connections);

}  // namespace jvr_engine::download
