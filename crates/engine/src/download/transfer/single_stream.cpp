/*
 * Drains one body into the part file strictly in turn: read a piece, wait for the limiters, write
 * it on the blocking pool, publish progress. No second piece is read while one is being written,
 * so `written` is at once the next file offset, the figure shown and the count returned.
 */
#include "download/transfer/single_stream.hpp"

#include "download/cancellable.hpp"
#include "download/transfer/pass_limiters.hpp"
#include "download/transfer/writer.hpp"
#include "jvr_engine/rt/runtime.hpp"

namespace jvr_engine::download {
namespace {

// What one blocking write needs; the closure refers to it, so it stays small.
struct WriteJob {
  disk::File* file = nullptr;
  std::uint64_t offset = 0;
  Piece piece;
};

}  // namespace

// The reads and limiter waits look at the slot.
asio::awaitable<std::expected<std::uint64_t, Error>> single_stream(
    Body body, PartFile part, std::shared_ptr<Shared> shared,
    std::shared_ptr<limiter::Limiter> global) {
  using Result = std::expected<std::uint64_t, Error>;
  shared->conn(0, [](ConnView& row) { row.status.value = ConnStatus::Receiving{}; });
  const std::optional<std::uint64_t> expected = body.len();
  std::uint64_t written = 0;
  for (;;) {
    auto reading = body.chunk();
    auto giving_way = or_cancelled(std::move(reading));
    auto next = co_await std::move(giving_way);
    if (!next) co_return Result(std::unexpected(std::move(next.error())));
    if (!*next) {
      // A stated length must match exactly: 600 bytes of a stated 1000 end as ShortBody, while a
      // body that stated none may end anywhere.
      if (expected && *expected != written) {
        co_return Result(std::unexpected(Error(Error::ShortBody{})));
      }
      shared->conn(0, [](ConnView& row) { row.finish(); });
      co_return Result(written);
    }
    auto passing = pass_limiters(shared->limiter, global.get(), (**next).size());
    auto passed = co_await std::move(passing);
    if (!passed) co_return Result(std::unexpected(std::move(passed.error())));
    // The piece lives until the body's next call, which comes only after its write.
    const WriteJob job{part.get(), written, **next};
    // The reference to `job` stays valid across the await, since the coroutine frame that holds it
    // is suspended until the write ends.
    auto write = [&job]() {
      auto wrote = write_all_at(*job.file, job.offset, job.piece);
      // Starts the disk on the range without waiting for it, so this is no flush; a failed write
      // skips it.
      if (wrote) start_writeback(*job.file, job.offset, job.piece.size());
      return wrote;
    };
    auto wrote = co_await rt::blocking(std::move(write));
    if (!wrote) co_return Result(std::unexpected(Error::from(std::move(wrote.error()))));

    const std::uint64_t n = job.piece.size();
    written += n;
    shared->with_progress([written](Snapshot& progress) {
      progress.downloaded = written;
      for (ConnView& row : progress.conns) {
        if (row.id == 0) row.received = written;
      }
    });
  }
}

}  // namespace jvr_engine::download
