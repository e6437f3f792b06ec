/*
 * Carries a download from its plan to the finished file. transfer_known_size publishes a plan and
 * runs the segmented transfer; only if that ends with NoRanges does it drop the plan and pass a
 * new body to stream_whole, which callers without a size use directly. Either way the resulting
 * Written goes to verify_and_finish. File work that may block is handed to rt::blocking.
 */
#include "download/run/run_steps.hpp"

#include <algorithm>
#include <system_error>
#include <utility>

#include "download/run/finish.hpp"
#include "download/transfer/segmented.hpp"
#include "download/transfer/single_stream.hpp"
#include "jvr_engine/planner/planner.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_engine/state/resume_state.hpp"
#include "jvr_engine/verify/verify_part.hpp"

namespace jvr_engine::download {

// An answer after 150 ms gives 300 ms; one after 3 ms would give 6 ms and is raised to 20 ms.
std::chrono::steady_clock::duration takeover_after(std::chrono::nanoseconds first_answer) {
  const std::chrono::steady_clock::duration least = std::chrono::milliseconds(20);
  return std::max<std::chrono::steady_clock::duration>(2 * first_answer, least);
}

std::string host_or_mark(const url::Url& address) {
  return address.host().empty() ? std::string("?") : address.host();
}

void plan_whole(Shared& shared, std::uint64_t size, std::uint64_t min_piece,
                std::chrono::steady_clock::duration takeover) {
  planner::Planner planner(size, min_piece);
  // Set before the planner moves into the shared state, so it is never visible there without its
  // takeover time.
  planner.set_preempt_after(takeover);
  shared.set_planner(std::move(planner));
}

void as_one_stream(Shared& shared) {
  shared.set_planner(std::nullopt);
  shared.with_progress([](Snapshot& progress) { progress.resumable = Resumable::No; });
}

std::expected<void, Error> remove_state(const std::filesystem::path& dest) {
  std::error_code failed;
  std::filesystem::remove(state::state_path(dest), failed);
  if (failed && failed != std::errc::no_such_file_or_directory) {
    return std::unexpected(Error::from(
        jvr_platform::IoError::with(failed, jvr_platform::os_error_text(failed.value()))));
  }
  return {};
}

asio::awaitable<std::expected<std::uint64_t, Error>> stream_whole(
    Body body, PartFile part, std::filesystem::path dest, std::shared_ptr<Shared> shared,
    std::shared_ptr<limiter::Limiter> global) {
  auto removing = [dest]() { return remove_state(dest); };
  auto removed = co_await rt::blocking(std::move(removing));
  // If the old state file cannot be removed, the stream ends before its first byte, so a stale
  // state never sits beside overwritten data.
  if (!removed) co_return std::unexpected(std::move(removed.error()));
  auto streaming =
      single_stream(std::move(body), std::move(part), std::move(shared), std::move(global));
  co_return co_await std::move(streaming);
}

asio::awaitable<std::expected<Written, Error>> transfer_known_size(
    std::optional<Body> opening, state::ResumeState state, std::shared_ptr<Ctx> ctx,
    std::chrono::steady_clock::duration takeover, AskAgain again) {
  plan_whole(*ctx->shared, state.size, ctx->options.min_piece, takeover);
  auto transferring = segmented(std::move(opening), state, ctx);
  auto transferred = co_await std::move(transferring);
  // The closing save flushed every byte when its segments cover the whole file.
  if (transferred) co_return Written{state.size, state.downloaded() == state.size};
  // Other errors are passed on without trying one stream, and the plan stays in the shared state.
  if (!transferred.error().is<Error::NoRanges>()) {
    co_return std::unexpected(std::move(transferred.error()));
  }
  as_one_stream(*ctx->shared);
  // Asked while the context still exists, since `again` reads it; if this fails, the state file
  // has not been removed yet.
  auto asking = again(*ctx);
  auto asked = co_await std::move(asking);
  if (!asked) co_return std::unexpected(std::move(asked.error()));
  // What the stream needs is copied out first, because the reset may destroy the context. After
  // it, the context's reference to the part file no longer outlasts the stream.
  const std::shared_ptr<Shared> shared = ctx->shared;
  PartFile part = ctx->part;
  std::shared_ptr<limiter::Limiter> global = ctx->options.limiter;
  ctx.reset();
  auto streaming =
      stream_whole(std::move(*asked), std::move(part), state.dest, shared, std::move(global));
  auto streamed = co_await std::move(streaming);
  if (!streamed) co_return std::unexpected(std::move(streamed.error()));
  // One stream saves no state, so there was no closing save to flush the bytes, and finish is told
  // so.
  co_return Written{*streamed, false};
}

asio::awaitable<std::expected<Outcome, Error>> verify_and_finish(
    std::filesystem::path dest, std::optional<verify::Hash> checksum, PartFile part,
    Written written, std::optional<std::chrono::system_clock::time_point> file_time,
    std::shared_ptr<Shared> shared, bool keep_state) {
  // The check comes first, so a file with the wrong checksum never reaches finish.
  auto verifying = verify::verify_part(dest, std::move(checksum), shared);
  auto verified = co_await std::move(verifying);
  if (!verified) co_return std::unexpected(std::move(verified.error()));
  // The lambda owns the part file and is mutable so that it can move it on into finish; a const
  // copy would leave a second reference behind.
  auto finishing = [shared, part = std::move(part), dest, written, file_time,
                    keep_state]() mutable {
    return finish(*shared, std::move(part), dest, written.bytes, file_time, keep_state,
                  written.flushed);
  };
  co_return co_await rt::blocking(std::move(finishing));
}

}  // namespace jvr_engine::download
