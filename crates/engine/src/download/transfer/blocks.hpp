#pragma once
// The buffers of one run, shared by its connections: a buffer a write has emptied goes
// to whichever connection needs one next, so that the run holds about what its connections
// have in use together rather than a spare set per connection, and a request that ends leaves
// its buffers to the next instead of to the allocator.
// Past 32 connections the run has a fixed number of full-size buffers, which its connections
// take in turns: one that finds none pauses its transfer (the socket holds what comes) until
// one comes back to it. Small buffers for each instead would cost a write and a pause for
// every few dozen KiB.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace jvr_engine::download {

// The largest buffer; a run of many connections takes smaller ones (block_size).
inline constexpr std::size_t kBufferSize = 262'144;

class BlockPool;

// Returns a buffer's pages to the system at once: buffers come and go with the disk's lag, and
// the allocator's heap would keep the peak. A buffer of a bounded pool gives its turn back.
struct Unmap {
  std::size_t length = kBufferSize;
  std::weak_ptr<BlockPool> pool;
  void operator()(std::uint8_t* bytes) const;
};

// Room for the part file's next bytes, `size` of them filled.
struct Block {
  std::unique_ptr<std::uint8_t[], Unmap> bytes;
  std::size_t size = 0;
  std::size_t room() const { return bytes.get_deleter().length; }
};

// One waiting for a buffer of a bounded pool: the buffer is given to it, then `wake` is called,
// on whatever thread gave it.
class RoomWaker {
 public:
  void on_room(std::function<void()> wake);
  // Calls `wake` without a buffer.
  void poke();
  std::optional<Block> take();

 private:
  friend class BlockPool;
  std::mutex lock_;
  std::function<void()> wake_;  // under lock_
  std::optional<Block> gift_;   // under lock_
  bool queued_ = false;         // under the pool's lock
};

class BlockPool : public std::enable_shared_from_this<BlockPool> {
 public:
  // Keeps at most `spares` emptied buffers of `block` bytes for reuse; the rest go back to the
  // system. With a `cap` the run maps at most that many buffers at once, kept for reuse, and
  // `spares` is not looked at. A bounded pool must be owned by a shared_ptr.
  explicit BlockPool(std::size_t spares, std::size_t block = kBufferSize, std::size_t cap = 0);

  std::size_t block_size() const { return block_; }
  bool bounded() const { return cap_ != 0; }

  // An empty buffer: a kept one, or a new one, past the cap too.
  Block take();
  // An empty buffer within the cap; none when all are out.
  std::optional<Block> try_take();
  // Queues `waker` for the next buffer that comes back, in turn with the others waiting; false
  // when one was free: the waker holds it already.
  bool wait(const std::shared_ptr<RoomWaker>& waker);
  void give(Block block);

  std::size_t spares() const;
  // The buffers a bounded pool has mapped.
  std::size_t mapped() const;

  // The bytes the run's connections have landed in its buffers ahead of their readers, past
  // their shares.
  std::uint64_t ahead() const { return ahead_.load(std::memory_order_relaxed); }
  void add_ahead(std::uint64_t bytes) { ahead_.fetch_add(bytes, std::memory_order_relaxed); }
  void drop_ahead(std::uint64_t bytes) { ahead_.fetch_sub(bytes, std::memory_order_relaxed); }

 private:
  friend struct Unmap;
  Block map();
  // Under lock_: a kept buffer, if any.
  std::optional<Block> spare();
  // A bounded pool's buffer went back to the system.
  void unmapped();
  // Under lock_: the first waiter still there, out of the queue.
  std::shared_ptr<RoomWaker> next_waiter();
  static void hand(const std::shared_ptr<RoomWaker>& waker, Block block);

  std::atomic<std::uint64_t> ahead_{0};
  mutable std::mutex lock_;
  std::vector<Block> spares_;
  std::deque<std::weak_ptr<RoomWaker>> waiters_;  // under lock_
  std::size_t live_ = 0;                          // under lock_, bounded only
  std::size_t keep_;
  std::size_t block_;
  std::size_t cap_;
};

// What a run keeps spare: two buffers per connection, enough for a batch on its way while the
// next fills.
std::size_t pool_spares(std::uint32_t connections);

// The buffer of a run whose connections each fill their own: 256 KiB up to sixteen connections;
// beyond, the connections share 4 MiB of buffers being filled (2 MiB past 32 connections), 32
// KiB each at the least, so that memory does not grow with them.
std::size_t block_size(std::uint32_t connections);
// The buffers of a run: past 32 connections whose transfers can wait for a buffer (`paused`:
// HTTP's), 3 MiB of full-size ones taken in turns; else block_size's, each connection its own.
std::shared_ptr<BlockPool> run_blocks(std::uint32_t connections, bool paused);

}  // namespace jvr_engine::download
