#include "jvr_engine/download/single_stream.hpp"

#include <asio/error.hpp>
#include <system_error>
#include <variant>

#include "jvr_engine/download/cancellable.hpp"
#include "jvr_engine/download/writer.hpp"
#include "jvr_engine/limiter/acquire.hpp"
#include "jvr_engine/rt/runtime.hpp"

namespace jvr_engine::download {
namespace {

using Granted = std::expected<std::monostate, Error>;

// The limiter's wait with its cancellation as a value, so that it can race the token.
asio::awaitable<Granted> granted(limiter::Limiter& limiter, std::uint64_t n) {
  try {
    co_await limiter::acquire(limiter, n);
  } catch (const std::system_error& e) {
    if (e.code() != asio::error::operation_aborted) throw;
    co_return Granted(std::unexpected(Error(Error::Cancelled{})));
  }
  co_return Granted(std::monostate{});
}

// The run's own limit first, then the one every run shares.
asio::awaitable<Granted> paced(Shared& shared, limiter::Limiter* global, std::uint64_t n) {
  auto own = co_await granted(shared.limiter, n);
  if (!own || global == nullptr) co_return own;
  co_return co_await granted(*global, n);
}

// The next piece once both limiters let it pass; one race with the token covers all three
// waits.
asio::awaitable<std::expected<std::optional<Piece>, Error>> next_piece(Body& body, Shared& shared,
                                                                       limiter::Limiter* global) {
  using Next = std::expected<std::optional<Piece>, Error>;
  auto next = co_await body.chunk();
  if (!next || !*next) co_return next;
  auto pace = co_await paced(shared, global, (*next)->size());
  if (!pace) co_return Next(std::unexpected(std::move(pace.error())));
  co_return next;
}

// What one blocking write needs; the closure refers to it, so it stays small.
struct WriteJob {
  int fd = -1;
  std::uint64_t offset = 0;
  Piece piece;
};

}  // namespace

asio::awaitable<std::expected<std::uint64_t, Error>> single_stream(
    Body body, PartFile part, std::shared_ptr<Shared> shared, std::stop_token cancel,
    std::shared_ptr<limiter::Limiter> global) {
  using Result = std::expected<std::uint64_t, Error>;
  shared->conn(0, [](ConnView& row) { row.status.value = ConnStatus::Receiving{}; });
  const std::optional<std::uint64_t> expected = body.len();
  const int fd = part->get();
  std::uint64_t written = 0;
  for (;;) {
    auto next = co_await cancellable(cancel, next_piece(body, *shared, global.get()));
    if (!next) co_return Result(std::unexpected(std::move(next.error())));
    if (!*next) {
      if (expected && *expected != written) {
        co_return Result(std::unexpected(Error(Error::ShortBody{})));
      }
      shared->conn(0, [](ConnView& row) { row.finish(); });
      co_return Result(written);
    }
    // The piece lives until the body's next call, which comes only after its write.
    const WriteJob job{fd, written, **next};
    auto write = [&job]() { return write_all_at(job.fd, job.offset, job.piece); };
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
