#include "download/transfer/writer.hpp"

#include <fcntl.h>
#include <sys/uio.h>

#include <algorithm>
#include <asio/async_result.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <mutex>
#include <system_error>
#include <utility>

#include "download/transfer/ctx.hpp"
#include "jvr_engine/download/shared.hpp"
#include "jvr_engine/http/client.hpp"
#include "jvr_engine/planner/planner.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_engine/slowdisk/slowdisk.hpp"

namespace jvr_engine::download {
namespace {

using Buffers = std::vector<std::vector<std::uint8_t>>;
using Blocks = std::vector<Block>;

constexpr std::uint64_t kWholeBacklog = 268'435'456;
// What a run's connections hold together while the disk is behind. More memory buys no speed
// past this: once the writer lags, curl's transfer pauses and the socket's own buffer, in the
// kernel, holds what comes meanwhile.
constexpr std::uint64_t kRunBacklog = 1'048'576;
// The bytes a run's writers leave to the page cache before they start the disk on them: one
// start for each small batch cost more CPU than the writes, yet the closing flush must not
// find much left.
constexpr std::uint64_t kRunWriteback = 16'777'216;
constexpr auto kCloseAfter = std::chrono::seconds(1);
// The writes ahead of a batch in the run's line from which the writer counts as behind.
constexpr std::size_t kWriterBehind = 2;
// What a run's connections may hold ahead of their readers together: curl's buffers, a
// request's bytes before its reader comes, and those landed ahead of what the reader accepted.
constexpr std::uint64_t kRunAhead = 2'097'152;
// What one connection may land ahead of its reader past its share, and what the run's
// connections may land past their shares together.
constexpr std::size_t kAheadMost = 131'072;
constexpr std::uint64_t kRunPastShares = 1'048'576;

// One batch on the blocking pool. The pool thread fills in the result and sets `done`; a
// writer that waits leaves a wake-up the pool thread posts back to the writer's executor.
struct WriteTask {
  Blocks buffers;
  jvr_platform::IoResult<void> result;
  std::atomic<bool> done{false};
  std::mutex lock;
  std::move_only_function<void()> waiter;  // under lock

  void complete() {
    std::move_only_function<void()> wake;
    {
      std::lock_guard guard(lock);
      done.store(true, std::memory_order_release);
      wake = std::move(waiter);
    }
    if (wake) wake();
  }
};

// Ends when the task has completed; resumes on the awaiting coroutine's executor.
asio::awaitable<void> until_done(const std::shared_ptr<WriteTask>& task) {
  if (task->done.load(std::memory_order_acquire)) co_return;
  WriteTask* t = task.get();
  auto start = [t](auto handler) {
    std::unique_lock guard(t->lock);
    if (t->done.load(std::memory_order_acquire)) {
      guard.unlock();
      asio::post(std::move(handler));
      return;
    }
    t->waiter = [h = std::move(handler)]() mutable { asio::post(std::move(h)); };
  };
  co_await asio::async_initiate<decltype(asio::use_awaitable), void()>(start, asio::use_awaitable);
}

}  // namespace

struct Writer::Writing {
  std::shared_ptr<WriteTask> task;
  std::uint64_t bytes = 0;
  std::uint64_t buffers = 0;
};

namespace {

// One call per batch: the part file's inode lock is taken once, not once per buffer.
jvr_platform::IoResult<void> write_parts(disk::File& file, std::uint64_t offset,
                                         std::span<iovec> parts) {
  std::size_t first = 0;
  while (first < parts.size()) {
    const auto put = file.write_at(offset, parts.subspan(first));
    if (!put) {
      if (put.error().is(std::errc::interrupted)) continue;
      return std::unexpected(put.error());
    }
    if (*put == 0) {
      return std::unexpected(jvr_platform::IoError::with(std::make_error_code(std::errc::io_error),
                                                         "failed to write whole buffer"));
    }
    offset += static_cast<std::uint64_t>(*put);
    // A short write leaves the rest of the batch, perhaps mid-buffer, for the next call.
    std::size_t left = *put;
    while (left > 0 && left >= parts[first].iov_len) {
      left -= parts[first].iov_len;
      ++first;
    }
    if (left > 0) {
      parts[first].iov_base = static_cast<std::uint8_t*>(parts[first].iov_base) + left;
      parts[first].iov_len -= left;
    }
  }
  return {};
}

}  // namespace

jvr_platform::IoResult<void> write_all_at(disk::File& file, std::uint64_t offset,
                                          std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return {};
  iovec part{const_cast<std::uint8_t*>(bytes.data()), bytes.size()};
  return write_parts(file, offset, std::span<iovec>(&part, 1));
}

void start_writeback(disk::File& file, std::uint64_t offset, std::uint64_t length) {
  if (file.get() < 0) return;
  ::sync_file_range(file.get(), static_cast<off64_t>(offset), static_cast<off64_t>(length),
                    SYNC_FILE_RANGE_WRITE);
}

jvr_platform::IoResult<void> write_batches(disk::File& file, std::uint64_t offset,
                                           const Buffers& buffers) {
  std::vector<iovec> parts;
  parts.reserve(buffers.size());
  for (const auto& buffer : buffers) {
    if (buffer.empty()) continue;
    parts.push_back(iovec{const_cast<std::uint8_t*>(buffer.data()), buffer.size()});
  }
  return write_parts(file, offset, parts);
}

jvr_platform::IoResult<void> write_batches(disk::File& file, std::uint64_t offset,
                                           const Blocks& blocks) {
  std::vector<iovec> parts;
  parts.reserve(blocks.size());
  for (const auto& block : blocks) {
    if (block.size == 0) continue;
    parts.push_back(iovec{block.bytes.get(), block.size});
  }
  return write_parts(file, offset, parts);
}

// The writer's current buffers, which a transfer fills on its own strand while the reader
// works on the bytes it was handed before. Bytes lie in order: accepted by the reader, handed
// out to it, landed; every buffer but the last is full.
class Landing final : public http::BodySink {
 public:
  using Clock = std::chrono::steady_clock;

  Landing(std::shared_ptr<BlockPool> pool, std::size_t room, std::size_t most,
          std::shared_ptr<const rt::Clock> clock)
      : pool_(std::move(pool)),
        clock_(std::move(clock)),
        block_(pool_->block_size()),
        land_at_(room),
        land_most_(most) {}
  ~Landing() override {
    pool_->drop_ahead(counted_);
    for (Block& block : blocks_) {
      pool_->give(std::move(block));
    }
    if (next_) pool_->give(std::move(*next_));
    if (std::optional<Block> given = waker_->take()) pool_->give(std::move(*given));
  }
  Landing(const Landing&) = delete;
  Landing& operator=(const Landing&) = delete;

  bool put(std::span<const std::uint8_t> bytes) override {
    std::lock_guard guard(lock_);
    if (!open_) return false;
    const std::size_t after = unaccepted() + bytes.size();
    // Past its own share a connection lands into a room the run's connections share: a pause
    // and resume of the transfer for every small share costs more than the bytes' copy.
    if (after > land_at_ &&
        (after > land_most_ || pool_->ahead() + (after - land_at_ - counted_) > kRunPastShares)) {
      return false;
    }
    if (!room_for(bytes.size())) {
      starve();
      return false;
    }
    fed();
    append(bytes);
    settle();
    return true;
  }

  void on_room(std::function<void()> wake) override { waker_->on_room(std::move(wake)); }

  bool starved() override {
    std::lock_guard guard(lock_);
    return starved_;
  }

  bool stuck() override {
    std::lock_guard guard(lock_);
    return starved_ && accepted_ > 0;
  }

  // Whether the reader's accepted bytes are to go to the disk now although their buffer is not
  // full: its transfer waits for a buffer, which the run's writes give back, or its server has
  // been silent for `idle`.
  bool owes_buffer(bool idle) const {
    std::lock_guard guard(lock_);
    return pool_->bounded() && accepted_ > 0 && (starved_ || idle);
  }

  // The time its transfer waited for a buffer since the last call.
  Clock::duration waited() {
    std::lock_guard guard(lock_);
    if (starved_) {
      const Clock::time_point now = clock_->now();
      waited_ += now - starved_at_;
      starved_at_ = now;
    }
    return std::exchange(waited_, Clock::duration::zero());
  }

  std::span<const std::uint8_t> hand_out() override {
    std::lock_guard guard(lock_);
    std::size_t at = accepted_ + handed_;
    for (Block& block : blocks_) {
      if (at < block.size) {
        std::span<const std::uint8_t> out(block.bytes.get() + at, block.size - at);
        handed_ += out.size();
        return out;
      }
      at -= block.size;
    }
    return {};
  }

  bool room() override {
    std::lock_guard guard(lock_);
    if (!open_ || unaccepted() >= land_at_) return false;
    return !starved_ || take_turn();
  }

  bool open() override {
    std::lock_guard guard(lock_);
    return open_;
  }

  void shut() {
    std::lock_guard guard(lock_);
    open_ = false;
  }

  // Bytes the reader took: the next handed-out ones in place, or a copy of bytes from
  // elsewhere, which nothing landed may precede. Filled buffers move to `full`.
  void accept(std::span<const std::uint8_t> bytes, std::deque<Block>& full) {
    if (bytes.empty()) return;
    std::lock_guard guard(lock_);
    if (handed_ > 0 && bytes.data() == blocks_.front().bytes.get() + accepted_) {
      handed_ -= std::min(handed_, bytes.size());
    } else {
      append(bytes);
    }
    std::size_t n = bytes.size();
    while (n > 0) {
      const std::size_t step = std::min(n, blocks_.front().size - accepted_);
      if (step == 0) break;  // more than was handed out: nothing lies there to accept
      accepted_ += step;
      n -= step;
      if (accepted_ == block_) pop(full);
    }
    settle();
  }

  // The current buffer goes as far as it was accepted; what was handed out and not accepted is
  // dropped, what landed after it stays, copied into a buffer of its own.
  void close(std::deque<Block>& full) {
    std::lock_guard guard(lock_);
    if (accepted_ == 0 && handed_ == 0) return;
    struct Settle {
      Landing* landing;
      ~Settle() { landing->settle(); }
    } settle_after{this};
    std::deque<Block> old = std::exchange(blocks_, {});
    std::size_t skip = accepted_ + handed_;
    const std::size_t accepted = accepted_;
    accepted_ = 0;
    handed_ = 0;
    filled_ = 0;
    for (Block& block : old) {
      if (skip < block.size) append({block.bytes.get() + skip, block.size - skip});
      skip -= std::min(skip, block.size);
    }
    old.front().size = accepted;
    if (accepted > 0) full.push_back(std::move(old.front()));
    for (std::size_t i = accepted > 0 ? 1 : 0; i < old.size(); ++i) {
      give_back_locked(std::move(old[i]));
    }
  }

  void give_back(Block block) {
    std::lock_guard guard(lock_);
    give_back_locked(std::move(block));
  }

  // Accepted bytes still in the current buffer.
  std::size_t accepted() const {
    std::lock_guard guard(lock_);
    return accepted_;
  }
  std::size_t buffers() const {
    std::lock_guard guard(lock_);
    return blocks_.size();
  }

 private:
  std::size_t unaccepted() const { return filled_ - accepted_; }

  // Brings the run's count of bytes landed past the shares to this landing's figure.
  void settle() {
    const std::size_t now = unaccepted() > land_at_ ? unaccepted() - land_at_ : 0;
    if (now > counted_) pool_->add_ahead(now - counted_);
    if (now < counted_) pool_->drop_ahead(counted_ - now);
    counted_ = now;
  }

  void append(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
      if (blocks_.empty() || blocks_.back().size == block_) blocks_.push_back(fresh());
      Block& last = blocks_.back();
      const std::size_t take = std::min(block_ - last.size, bytes.size());
      std::memcpy(last.bytes.get() + last.size, bytes.data(), take);
      last.size += take;
      filled_ += take;
      bytes = bytes.subspan(take);
    }
  }

  void pop(std::deque<Block>& full) {
    filled_ -= blocks_.front().size;
    accepted_ = 0;
    full.push_back(std::move(blocks_.front()));
    blocks_.pop_front();
  }

  // Within a bounded pool, whether the buffers for `n` more bytes are at hand: the last one's
  // tail, then one more taken in turn. Bytes beyond those two are the rare put of a transfer's
  // own buffer, taken past the cap.
  bool room_for(std::size_t n) {
    if (!pool_->bounded()) return true;
    if (!blocks_.empty() && n <= block_ - blocks_.back().size) return true;
    return take_turn();
  }

  // The next buffer: one given while this waited, else one free now; else this waits in the
  // run's line for one.
  bool take_turn() {
    if (!next_) next_ = waker_->take();
    if (!next_) next_ = pool_->try_take();
    if (!next_ && !pool_->wait(waker_)) next_ = waker_->take();
    return next_.has_value();
  }

  // Refused for want of a buffer: its reader hears once one comes back, or at once when this
  // holds bytes that must go to the disk first; landings that each held a part-filled buffer
  // could take every buffer of the run.
  void starve() {
    if (!starved_) {
      starved_ = true;
      starved_at_ = clock_->now();
    }
    if (accepted_ > 0) waker_->poke();
  }

  void fed() {
    if (!starved_) return;
    starved_ = false;
    waited_ += clock_->now() - starved_at_;
  }

  Block fresh() {
    if (!next_) return pool_->take();
    Block block = std::move(*next_);
    next_.reset();
    return block;
  }

  void give_back_locked(Block block) { pool_->give(std::move(block)); }

  std::shared_ptr<BlockPool> pool_;
  std::shared_ptr<const rt::Clock> clock_;
  const std::shared_ptr<RoomWaker> waker_ = std::make_shared<RoomWaker>();
  const std::size_t block_;
  const std::size_t land_at_;    // bytes landed ahead of what the reader accepted
  const std::size_t land_most_;  // the same, out of the room the run shares past the shares
  std::size_t counted_ = 0;      // past land_at_, in the run's count
  mutable std::mutex lock_;
  std::deque<Block> blocks_;
  std::size_t accepted_ = 0;  // of the first buffer
  std::size_t handed_ = 0;    // past the accepted ones
  std::size_t filled_ = 0;    // in all buffers
  bool open_ = true;
  std::optional<Block> next_;  // taken in turn for the next bytes
  bool starved_ = false;       // the last put found no buffer in the run's turn
  Clock::time_point starved_at_;
  Clock::duration waited_{};
};

std::uint64_t hold_cap(std::uint32_t connections) {
  return kWholeBacklog / std::clamp<std::uint32_t>(connections, 1, 128);
}

std::size_t ahead_cap(std::uint32_t connections, std::size_t block) {
  const std::uint64_t share = kRunAhead / std::clamp<std::uint32_t>(connections, 1, 128);
  return static_cast<std::size_t>(std::clamp<std::uint64_t>(share, block / 2, block));
}

std::size_t ahead_most(std::uint32_t connections, std::size_t block) {
  return std::max(ahead_cap(connections, block), kAheadMost);
}

std::uint64_t backlog_cap(std::uint32_t connections, std::size_t block) {
  const std::uint64_t share = kRunBacklog / std::clamp<std::uint32_t>(connections, 1, 128);
  return std::min(hold_cap(connections),
                  std::clamp<std::uint64_t>(share, 2 * std::uint64_t{block}, kBatchSize));
}

std::uint64_t run_backlog(std::uint32_t connections, std::size_t block) {
  const std::uint64_t n = std::clamp<std::uint32_t>(connections, 1, 128);
  const std::uint64_t cap = backlog_cap(connections, block);
  return n * (cap - std::min(cap, std::uint64_t{block}));
}

std::uint64_t own_backlog(std::uint32_t connections, std::size_t block) {
  const std::uint64_t cap = backlog_cap(connections, block);
  if (block >= kBufferSize) return cap;
  return std::min(hold_cap(connections), 2 * cap);
}

Writer::Writer(std::shared_ptr<Ctx> ctx, std::uint32_t worker, std::uint64_t position)
    : landing_(std::make_shared<Landing>(
          ctx->blocks, ahead_cap(ctx->options.connections(), ctx->blocks->block_size()),
          ahead_most(ctx->options.connections(), ctx->blocks->block_size()), ctx->options.clock)),
      closed_at_(ctx->options.clock->now()),
      ctx_(std::move(ctx)),
      position_(position),
      worker_(worker) {}

Writer::~Writer() {
  // The transfer may still hold the landing; it puts nothing more there.
  landing_->shut();
  // Bytes dropped with the writer are fetched again; they must not stay counted as on their
  // way to the disk.
  const std::uint64_t queued = queued_bytes_ + (writing_ ? writing_->bytes : 0);
  ctx_->part_writes->release(queued);
  const std::uint64_t held = landing_->accepted() + queued;
  if (held > 0) ctx_->shared->release_unwritten(held);
}

void Writer::push(std::span<const std::uint8_t> bytes) {
  ctx_->shared->hold_unwritten(bytes.size());
  const std::size_t before = queue_.size();
  landing_->accept(bytes, queue_);
  queue(before);
  if (queue_.size() > before) closed_at_ = ctx_->options.clock->now();
}

void Writer::queue(std::size_t from) {
  std::uint64_t bytes = 0;
  for (std::size_t i = from; i < queue_.size(); ++i) {
    bytes += queue_[i].size;
  }
  queued_bytes_ += bytes;
  ctx_->part_writes->hold(bytes);
}

std::shared_ptr<http::BodySink> Writer::sink() const {
  return landing_;
}

void Writer::close() {
  closed_at_ = ctx_->options.clock->now();
  const std::size_t before = queue_.size();
  landing_->close(queue_);
  queue(before);
}

void Writer::send() {
  if (writing_ || queue_.empty()) return;
  auto task = std::make_shared<WriteTask>();
  task->buffers.reserve(std::min(queue_.size(), kBatchSize / ctx_->blocks->block_size()));
  std::uint64_t total = 0;
  while (!queue_.empty() && (task->buffers.empty() || total + queue_.front().size <= kBatchSize)) {
    total += queue_.front().size;
    task->buffers.push_back(std::move(queue_.front()));
    queue_.pop_front();
  }
  queued_bytes_ -= total;
  const std::uint64_t count = task->buffers.size();
  // Buffers taken in turns go back as soon as they are written: the next may be waiting.
  std::shared_ptr<BlockPool> turns = ctx_->blocks->bounded() ? ctx_->blocks : nullptr;
  auto run = [task, part = ctx_->part, disk = ctx_->options.slow_disk, at = position_, total,
              writes = ctx_->part_writes.get(), turns = std::move(turns)]() mutable {
    try {
      auto write = [&] {
        task->result = write_batches(*part, at, task->buffers);
        // The disk is started on the whole file once the run wrote a step since the last
        // start: one call for all the connections' ranges instead of one for each.
        if (task->result && writes->wrote(total, kRunWriteback)) start_writeback(*part, 0, 0);
      };
      if (disk) {
        disk->write(total, write);
      } else {
        write();
      }
    } catch (...) {
      std::fputs("writer panicked\n", stderr);
      std::terminate();
    }
    // Let go of the part file before the writer hears of the end: the run's finish takes the
    // file only when nothing else holds it, and this closure would otherwise outlive the wake.
    part.reset();
    if (turns) {
      for (Block& block : task->buffers)
        turns->give(std::move(block));
      turns.reset();
    }
    task->complete();
  };
  const std::size_t ahead = ctx_->part_writes->run(std::move(run));
  // Writes waiting behind others: the writer is the bound, and pages made ahead of it shorten
  // its writes. A writer that keeps up would gain nothing for the pages' cost.
  if (ctx_->page_fill && ahead >= kWriterBehind) ctx_->page_fill->ahead_of(worker_, position_);
  writing_ = std::make_unique<Writing>(Writing{std::move(task), total, count});
}

asio::awaitable<std::expected<std::optional<std::uint64_t>, Error>> Writer::wait() {
  if (!writing_) co_return std::nullopt;
  co_await until_done(writing_->task);
  co_return collect();
}

Writer::Result Writer::collect() {
  std::unique_ptr<Writing> writing = std::move(writing_);
  Shared& shared = *ctx_->shared;
  shared.release_unwritten(writing->bytes);
  ctx_->part_writes->release(writing->bytes);
  WriteTask& task = *writing->task;
  if (!task.result) return std::unexpected(Error::from(std::move(task.result.error())));

  for (auto& buffer : task.buffers) {
    landing_->give_back(std::move(buffer));
  }
  position_ += writing->bytes;

  const std::uint64_t bytes = writing->bytes;
  shared.conn(worker_, [bytes](ConnView& row) { row.received += bytes; });
  const std::uint32_t worker = worker_;
  const std::uint64_t position = position_;
  return shared.with_planner(
      [worker, position](planner::Planner& planner) { return planner.commit(worker, position); });
}

asio::awaitable<Writer::Result> Writer::step(Pace& pace) {
  if (std::optional<Result> now = step_now()) co_return std::move(*now);
  co_return co_await make_room(pace);
}

std::optional<Writer::Result> Writer::step_now() {
  if (writing_ && writing_->task->done.load(std::memory_order_acquire)) {
    Result collected = collect();
    if (!collected || *collected) return collected;
  }
  const rt::Clock& clock = *ctx_->options.clock;
  if (clock.now() - closed_at_ >= kCloseAfter) close();
  if (!writing_) {
    send();
    return Result(std::nullopt);
  }
  // A buffer taken in turn is not left in the queue while another write of this connection is
  // on its way: another connection may be waiting for it.
  if (ctx_->blocks->bounded() && !queue_.empty()) return std::nullopt;
  const std::uint32_t connections = ctx_->options.connections();
  const std::size_t block = ctx_->blocks->block_size();
  if (in_memory() < own_backlog(connections, block) &&
      ctx_->part_writes->held() < run_backlog(connections, block)) {
    return Result(std::nullopt);
  }
  return std::nullopt;
}

asio::awaitable<Writer::Result> Writer::make_room(Pace& pace) {
  const rt::Clock& clock = *ctx_->options.clock;
  const Clock::time_point held = clock.now();
  auto collected = co_await wait();
  const Clock::time_point now = clock.now();
  pace.hold_up(*ctx_->shared, now - held, now);
  if (!collected || *collected) co_return collected;
  send();
  co_return std::nullopt;
}

asio::awaitable<std::expected<std::optional<std::uint64_t>, Error>> Writer::finish(Pace& pace) {
  const rt::Clock& clock = *ctx_->options.clock;
  const Clock::time_point started = clock.now();
  close();
  std::expected<std::optional<std::uint64_t>, Error> outcome = std::nullopt;
  while (true) {
    auto collected = co_await wait();
    if (!collected) {
      outcome = std::move(collected);
      break;
    }
    if (*collected) outcome = *collected;
    if (queue_.empty()) break;
    send();
  }
  const Clock::time_point now = clock.now();
  pace.hold_up(*ctx_->shared, now - started, now);
  co_return outcome;
}

bool Writer::owes_buffer() const {
  return landing_->owes_buffer(ctx_->options.clock->now() - closed_at_ >= kCloseAfter);
}

Writer::Clock::duration Writer::waited_for_buffer() {
  return landing_->waited();
}

std::uint64_t Writer::pending() const {
  return position_ + (writing_ ? writing_->bytes : 0) + queued_bytes_;
}

std::uint64_t Writer::next() const {
  return pending() + landing_->accepted();
}

std::uint64_t Writer::in_memory() const {
  const std::uint64_t buffers =
      queue_.size() + (writing_ ? writing_->buffers : 0) + landing_->buffers();
  return buffers * ctx_->blocks->block_size();
}

}  // namespace jvr_engine::download
