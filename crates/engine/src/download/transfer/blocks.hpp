#pragma once
// The 256 KiB buffers of one run, shared by its connections: a buffer a write has emptied goes
// to whichever connection needs one next, so that the run holds about what its connections
// have in use together rather than a spare set per connection, and a request that ends leaves
// its buffers to the next instead of to the allocator.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace jvr_engine::download {

inline constexpr std::size_t kBufferSize = 262'144;

// Returns a buffer's pages to the system at once: buffers come and go with the disk's lag, and
// the allocator's heap would keep the peak.
struct Unmap {
  void operator()(std::uint8_t* bytes) const;
};

// kBufferSize bytes of room for the part file's next bytes, `size` of them filled.
struct Block {
  std::unique_ptr<std::uint8_t[], Unmap> bytes;
  std::size_t size = 0;
};

class BlockPool {
 public:
  // Keeps at most `spares` emptied buffers for reuse; the rest go back to the allocator.
  explicit BlockPool(std::size_t spares) : keep_(spares) {}

  // An empty buffer: a kept one, or a new one.
  Block take();
  void give(Block block);

  std::size_t spares() const;

 private:
  mutable std::mutex lock_;
  std::vector<Block> spares_;
  std::size_t keep_;
};

// What a run keeps spare: two buffers per connection, enough for a batch on its way while the
// next fills.
std::size_t pool_spares(std::uint32_t connections);

}  // namespace jvr_engine::download
