#pragma once
// The per-connection pipeline from received bytes to the part file: 256 KiB buffers, which an
// HTTP transfer fills itself from curl's buffer (the bytes' one copy in user space), batches of
// up to 4 MiB written on the blocking pool at increasing offsets, the planner told as bytes
// reach the disk, and a hold on the receiver while too much waits in memory (its transfer
// pauses once the buffers ahead of it are full).
// Include only in asynchronous code: this header brings Asio with it.

#include <asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "download/transfer/blocks.hpp"
#include "download/transfer/pace.hpp"
#include "jvr_engine/disk/file.hpp"
#include "jvr_engine/download/error.hpp"
#include "jvr_platform/io_error.hpp"

namespace jvr_engine::http {
class BodySink;
}

namespace jvr_engine::download {

struct Ctx;
class Landing;

inline constexpr std::size_t kBatchSize = 4'194'304;

// Writes all of bytes at offset without moving a file position; a write of 0 bytes fails.
jvr_platform::IoResult<void> write_all_at(disk::File& file, std::uint64_t offset,
                                          std::span<const std::uint8_t> bytes);
// Starts the disk on bytes just written, so that the flush before a save or at the end waits
// for the last ones only instead of the whole file; a length of 0 reaches the file's end. A
// hint: a failure is the flush's to report.
void start_writeback(disk::File& file, std::uint64_t offset, std::uint64_t length);
// The buffers one after another from offset; stops at the first failure.
jvr_platform::IoResult<void> write_batches(disk::File& file, std::uint64_t offset,
                                           const std::vector<std::vector<std::uint8_t>>& buffers);
jvr_platform::IoResult<void> write_batches(disk::File& file, std::uint64_t offset,
                                           const std::vector<Block>& blocks);

// What one connection may hold ahead of its reader: 2 MiB shared by the connections, between
// half a buffer of the run (`block` bytes) and one.
std::size_t ahead_cap(std::uint32_t connections, std::size_t block);
// The same with room the run's connections share, 1 MiB past their shares together: at least
// 128 KiB, so that a connection's transfer does not pause for every small buffer.
std::size_t ahead_most(std::uint32_t connections, std::size_t block);
// The backlog limit of one connection: 256 MiB shared by the connections (1..128).
std::uint64_t hold_cap(std::uint32_t connections);
// What one connection's writer holds before it waits for the disk: 1 MiB shared by the
// connections, at least two of the run's buffers and at most one batch, so that a disk slower
// than the network holds the connections back (their transfers pause) instead of filling
// memory; never more than hold_cap.
std::uint64_t backlog_cap(std::uint32_t connections, std::size_t block);
// What one connection's writer holds before it waits for its write while the run is under
// run_backlog: its backlog_cap, twice that where many connections fill small buffers, so that
// a connection ahead of the disk on its own does not wait for each of its writes in turn (two
// thread hand-offs a buffer).
std::uint64_t own_backlog(std::uint32_t connections, std::size_t block);
// What the run's writers queue together before a connection waits for its write: what each
// could queue below its backlog_cap beside the buffer it fills.
std::uint64_t run_backlog(std::uint32_t connections, std::size_t block);

class Writer {
 public:
  using Clock = std::chrono::steady_clock;

  Writer(std::shared_ptr<Ctx> ctx, std::uint32_t worker, std::uint64_t position);
  ~Writer();
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // Takes bytes already cut to what the segment still wants. Bytes the sink handed out are
  // already where they belong and are not copied again.
  void push(std::span<const std::uint8_t> bytes);
  // Where a body can put its bytes itself: the tail of the writer's current buffer and the
  // next one. Closed when the writer goes.
  std::shared_ptr<http::BodySink> sink() const;
  using Result = std::expected<std::optional<std::uint64_t>, Error>;

  // Keeps the pipeline moving after a push; the segment's end when it was just completed on
  // disk.
  asio::awaitable<Result> step(Pace& pace);
  // step's result when it needs no wait for the disk; none when make_room must follow.
  std::optional<Result> step_now();
  // The rest of a step that found too much in memory: waits for the write in flight.
  asio::awaitable<Result> make_room(Pace& pace);
  // Writes everything still held; the segment's end when a write of the drain completed it.
  asio::awaitable<std::expected<std::optional<std::uint64_t>, Error>> finish(Pace& pace);

  void close();
  void send();
  // Whether what the reader accepted goes to the disk before its buffer is full: in a run whose
  // buffers are taken in turns, once its transfer waits for one, or after a second's silence.
  bool owes_buffer() const;
  // How long the transfer waited for a buffer since the last call: not the network's time.
  Clock::duration waited_for_buffer();
  asio::awaitable<std::expected<std::optional<std::uint64_t>, Error>> wait();

  // Past everything handed off from the current buffer.
  std::uint64_t pending() const;
  // The offset the next pushed byte gets.
  std::uint64_t next() const;
  // The backlog estimate: whole buffers queued, in flight or being filled.
  std::uint64_t in_memory() const;
  std::uint64_t position() const { return position_; }

 private:
  struct Writing;

  // Counts the buffers from `from` on, just moved to the queue, as queued.
  void queue(std::size_t from);
  // Takes in the write in flight, which has completed.
  Result collect();

  std::deque<Block> queue_;
  std::shared_ptr<Landing> landing_;  // the current buffer
  Clock::time_point closed_at_;
  std::shared_ptr<Ctx> ctx_;
  std::uint64_t position_ = 0;
  std::unique_ptr<Writing> writing_;
  std::uint64_t queued_bytes_ = 0;
  std::uint32_t worker_ = 0;
};

}  // namespace jvr_engine::download
