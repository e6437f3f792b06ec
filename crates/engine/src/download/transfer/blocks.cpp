/*
 * Lends buffers to a run's connections and takes them back. An unbounded pool maps whenever it has
 * no spare and keeps a limited number on return. A bounded pool counts its mapped buffers in live_
 * and passes a returned one to the first waiter; wait() either queues a RoomWaker or leaves a
 * buffer in it, to be fetched with take(). Where both locks are held, the pool's is taken before
 * the waker's, and wake callbacks run with neither held.
 */
#include "download/transfer/blocks.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <new>
#include <utility>

namespace jvr_engine::download {
namespace {

// What the connections of a bounded run fill and write at once: enough for a dozen buffers on
// their way to the disk and being filled, less than each connection's share of 4 MiB.
constexpr std::size_t kTurns = 3 * 1'048'576;
constexpr std::uint32_t kBoundedPast = 32;

}  // namespace

void Unmap::operator()(std::uint8_t* bytes) const {
  ::munmap(bytes, length);
  // The pool is empty here for an unbounded pool's buffer, or once the pool itself is gone; then
  // there is no count to lower.
  if (auto owner = pool.lock()) owner->unmapped();
}

void RoomWaker::on_room(std::function<void()> wake) {
  std::lock_guard guard(lock_);
  wake_ = std::move(wake);
}

// The callback is copied out and called unlocked, so that it may call take() on this waker without
// a deadlock.
void RoomWaker::poke() {
  std::function<void()> wake;
  {
    std::lock_guard guard(lock_);
    wake = wake_;
  }
  if (wake) wake();
}

std::optional<Block> RoomWaker::take() {
  std::lock_guard guard(lock_);
  return std::exchange(gift_, std::nullopt);
}

BlockPool::BlockPool(std::size_t spares, std::size_t block, std::size_t cap)
    : keep_(spares), block_(block), cap_(cap) {}

// A bounded pool's caller has already raised live_ for this buffer, so a failed mapping takes that
// back before throwing. Must be called without lock_, which the failure path locks.
Block BlockPool::map() {
  void* room = ::mmap(nullptr, block_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (room == MAP_FAILED) {
    if (bounded()) {
      std::lock_guard guard(lock_);
      --live_;
    }
    throw std::bad_alloc();
  }
  std::weak_ptr<BlockPool> owner;
  // Weak, because the pool stores spare buffers itself: a shared pointer in them would keep the
  // pool alive forever.
  if (bounded()) owner = weak_from_this();
  return Block{std::unique_ptr<std::uint8_t[], Unmap>(static_cast<std::uint8_t*>(room),
                                                      Unmap{block_, std::move(owner)})};
}

std::optional<Block> BlockPool::spare() {
  if (spares_.empty()) return std::nullopt;
  Block block = std::move(spares_.back());
  spares_.pop_back();
  return block;
}

Block BlockPool::take() {
  {
    std::lock_guard guard(lock_);
    if (std::optional<Block> kept = spare()) return std::move(*kept);
    if (bounded()) ++live_;
  }
  return map();
}

std::optional<Block> BlockPool::try_take() {
  if (!bounded()) return take();
  {
    std::lock_guard guard(lock_);
    if (std::optional<Block> kept = spare()) return kept;
    // Those waiting go first.
    if (!waiters_.empty() || live_ >= cap_) return std::nullopt;
    ++live_;
  }
  return map();
}

// Waiters that have been destroyed are skipped. Clearing queued_ lets the one returned queue again
// later.
std::shared_ptr<RoomWaker> BlockPool::next_waiter() {
  while (!waiters_.empty()) {
    std::shared_ptr<RoomWaker> next = waiters_.front().lock();
    waiters_.pop_front();
    if (next) {
      next->queued_ = false;
      return next;
    }
  }
  return nullptr;
}

// The buffer is in place before the wake call, so a woken connection finds it with take().
void BlockPool::hand(const std::shared_ptr<RoomWaker>& waker, Block block) {
  std::function<void()> wake;
  std::optional<Block> had;  // never while queued; let go unlocked all the same
  {
    std::lock_guard guard(waker->lock_);
    had = std::exchange(waker->gift_, std::move(block));
    wake = waker->wake_;
  }
  if (wake) wake();
}

bool BlockPool::wait(const std::shared_ptr<RoomWaker>& waker) {
  std::optional<Block> now;
  {
    std::lock_guard guard(lock_);
    {
      std::lock_guard has(waker->lock_);
      if (waker->gift_) return false;
    }
    now = spare();
    if (!now) {
      if (!waiters_.empty() || live_ >= cap_) {
        // Waiting twice keeps the one place in the queue, so a waker is not handed two buffers for
        // it.
        if (!waker->queued_) {
          waker->queued_ = true;
          waiters_.push_back(waker);
        }
        return true;
      }
      // The place is claimed under the lock and the mapping done after it, so that two threads
      // cannot both take the last one.
      ++live_;
    }
  }
  if (!now) now = map();
  std::lock_guard guard(waker->lock_);
  waker->gift_ = std::move(now);
  return false;
}

void BlockPool::give(Block block) {
  if (!block.bytes) return;
  // The next user fills from the start, whatever the last one left in it.
  block.size = 0;
  std::shared_ptr<RoomWaker> waiter;
  {
    std::lock_guard guard(lock_);
    if (!bounded()) {
      if (spares_.size() < keep_) spares_.push_back(std::move(block));
      return;
    }
    // A buffer taken past the cap goes back to the system (unlocked, below).
    if (live_ <= cap_) {
      waiter = next_waiter();
      if (!waiter) {
        spares_.push_back(std::move(block));
        return;
      }
    }
  }
  if (waiter) hand(waiter, std::move(block));
}

void BlockPool::unmapped() {
  std::shared_ptr<RoomWaker> waiter;
  {
    std::lock_guard guard(lock_);
    --live_;
    if (live_ >= cap_) return;
    waiter = next_waiter();
    if (!waiter) return;
    // Counts the replacement about to be mapped for the waiter; map() lowers it again if that
    // fails.
    ++live_;
  }
  try {
    hand(waiter, map());
  } catch (const std::bad_alloc&) {
    // Its turn comes with the next buffer back.
    std::lock_guard guard(lock_);
    waiter->queued_ = true;
    // Back at the front, so that the failed mapping does not cost the waiter its turn.
    waiters_.push_front(waiter);
  }
}

std::size_t BlockPool::spares() const {
  std::lock_guard guard(lock_);
  return spares_.size();
}

std::size_t BlockPool::mapped() const {
  std::lock_guard guard(lock_);
  return live_;
}

std::size_t block_size(std::uint32_t connections) {
  constexpr std::size_t kFilling = 16 * kBufferSize;
  // Past 32 connections each one's two buffers, the one it fills and the one being written,
  // are most of the run's memory.
  constexpr std::size_t kFillingMany = 8 * kBufferSize;
  constexpr std::size_t kSmallest = 32'768;
  // Zero connections count as one, which keeps the division valid. 16 connections get 256 KiB
  // each, 32 get 128 KiB and 64 get 32 KiB; 128 would get 16 KiB and are raised to 32.
  const std::uint32_t n = std::clamp<std::uint32_t>(connections, 1, 128);
  const std::size_t share = (n > kBoundedPast ? kFillingMany : kFilling) / n;
  return std::clamp(share, kSmallest, kBufferSize);
}

std::shared_ptr<BlockPool> run_blocks(std::uint32_t connections, bool paused) {
  // 3 MiB of 256 KiB buffers makes a cap of 12, whether 33 or 128 connections share them.
  if (paused && connections > kBoundedPast) {
    return std::make_shared<BlockPool>(0, kBufferSize, kTurns / kBufferSize);
  }
  return std::make_shared<BlockPool>(pool_spares(connections), block_size(connections));
}

std::size_t pool_spares(std::uint32_t connections) {
  return 2 * static_cast<std::size_t>(std::clamp<std::uint32_t>(connections, 1, 128));
}

}  // namespace jvr_engine::download
