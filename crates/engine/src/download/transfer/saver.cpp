#include "download/transfer/saver.hpp"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <utility>
#include <vector>

#include "jvr_engine/rt/runtime.hpp"
#include "jvr_engine/slowdisk/slowdisk.hpp"

namespace jvr_engine::download {
namespace {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

// The whole write backlog of a run: what the connections may hold in memory together.
constexpr std::uint64_t kBacklog = 268'435'456;
constexpr std::uint64_t kMinStep = 1'048'576;
constexpr std::uint64_t kMaxStep = 67'108'864;
constexpr Clock::duration kMaxGap = std::chrono::seconds(30);
// Of the time the backlog's free room lasts, the share a flush may take.
constexpr double kFlushShare = 0.75;

std::uint64_t done_of(const std::vector<planner::SavedSegment>& segments) {
  std::uint64_t sum = 0;
  for (const auto& s : segments)
    sum += s.cursor - s.start;
  return sum;
}

std::uint64_t less_floor(std::uint64_t a, std::uint64_t b) {
  return a > b ? a - b : 0;
}

// Whether an unforced save is due.
bool wanted(const LastSave& last, std::uint64_t size, std::uint64_t done, std::uint64_t headroom,
            Clock::time_point now) {
  const Clock::duration elapsed = now - last.at;
  const std::uint64_t grown = less_floor(done, last.covered);
  const std::uint64_t step = std::clamp(size / 16, kMinStep, kMaxStep);
  if (elapsed < kMaxGap && grown < step) return false;
  // At the rate data came in since the last save, the backlog's free room lasts
  // headroom * elapsed / grown seconds; a flush may take no more than its share of that.
  const double took = Seconds(last.took).count();
  const double estimate =
      last.delta != 0 ? took * static_cast<double>(grown) / static_cast<double>(last.delta) : took;
  const double lasts = static_cast<double>(headroom) * Seconds(elapsed).count() /
                       static_cast<double>(std::max<std::uint64_t>(grown, 1));
  return kFlushShare * lasts >= estimate;
}

}  // namespace

asio::awaitable<std::expected<void, Error>> save_state(std::shared_ptr<Ctx> ctx,
                                                       state::ResumeState& state, LastSave& last,
                                                       std::filesystem::path path, bool force) {
  using Result = std::expected<void, Error>;
  // Only what the writers already put on disk counts: `done` moves after a batch is written,
  // and the part file is flushed before the state file claims it.
  std::vector<planner::SavedSegment> segments =
      ctx->shared->with_planner([](planner::Planner& p) { return p.save(); });
  const state::Validators validators = ctx->validators();
  const Target target = ctx->target();
  const bool final_get = ctx->options.post.has_value() && !target.body.has_value();

  const bool changed = validators != state.validators ||
                       target.url.str() != state.final_url.str() || final_get != state.final_get;
  const std::uint64_t done = done_of(segments);
  const std::uint64_t headroom = less_floor(kBacklog, ctx->shared->unwritten());

  const rt::Clock& clock = *ctx->options.clock;
  // A fresh run's first save is due as soon as a resume would have a byte to keep.
  const bool due = force || (never_saved(state) && done > 0) ||
                   wanted(last, ctx->size, done, headroom, clock.now());
  if (due) {
    std::error_code ignored;
    if (segments == state.segments && !changed && std::filesystem::exists(path, ignored)) {
      last = LastSave{done, 0, clock.now(), Clock::duration::zero()};
      co_return Result();
    }
    state::ResumeState copy = state;
    copy.validators = validators;
    copy.final_url = target.url;
    copy.final_get = final_get;
    const Clock::time_point began = clock.now();
    auto job = [copy = std::move(copy), path, segments = std::move(segments), part = ctx->part,
                disk = ctx->options.slow_disk,
                urgent = force]() mutable -> std::expected<state::ResumeState, Error> {
      jvr_platform::IoResult<void> saved;
      // Through the part file's own flush, the one that finishing would otherwise repeat.
      auto save = [&] {
        saved = copy.save(path, std::move(segments), [&part] { return part->sync(); });
      };
      if (disk) {
        disk->flush(urgent, save);
      } else {
        save();
      }
      if (!saved) return std::unexpected(Error::from(saved.error()));
      return std::move(copy);
    };
    auto saved = co_await rt::blocking(std::move(job));
    if (!saved) co_return std::unexpected(saved.error());
    state = std::move(*saved);
    const Clock::time_point now = clock.now();
    last = LastSave{done, less_floor(done, last.covered), now,
                    force ? Clock::duration::zero() : now - began};
    co_return Result();
  }

  if (changed && never_saved(state)) {
    // No state file yet: the new values go into the first save.
    state.validators = validators;
    state.final_url = target.url;
    state.final_get = final_get;
  } else if (changed) {
    // The part file was not flushed, so the file keeps the segments of the previous save. The
    // new address is taken over only once it is written: a later save that finds nothing
    // changed must not leave the old one on disk.
    state::ResumeState copy = state;
    copy.validators = validators;
    copy.final_url = target.url;
    copy.final_get = final_get;
    auto job = [copy, path]() { return copy.write(path); };
    auto written = co_await rt::blocking(std::move(job));
    if (!written) co_return std::unexpected(Error::from(written.error()));
    state = std::move(copy);
  }
  co_return Result();
}

}  // namespace jvr_engine::download
