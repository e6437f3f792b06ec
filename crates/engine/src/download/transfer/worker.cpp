/*
 * Runs one connection as a loop: take a segment from the planner, fetch it through `receive_all`,
 * then act on the outcome until nothing is left or an error ends it. The planner, reached through
 * `Shared`, is where the connections meet: a failed request releases its segment before the retry
 * decision, so that another connection can take the piece over. `resume_at` carries a position
 * from one request to the next, and `attempts` with `bytes_at_failure` carry the history from one
 * failure to the next.
 */
#include "download/transfer/worker.hpp"

#include <algorithm>
#include <chrono>
#include <limits>
#include <string>
#include <utility>

#include "download/cancellable.hpp"
#include "download/retry.hpp"
#include "download/retry_loop.hpp"
#include "download/transfer/receive.hpp"
#include "jvr_engine/hosts/host_limits.hpp"
#include "jvr_engine/planner/planner.hpp"

namespace jvr_engine::download {
namespace {

using Done = std::expected<void, Error>;

std::string connection(std::uint32_t id) {
  return "Connection " + std::to_string(id + 1);
}

void set_status(Shared& shared, std::uint32_t id, ConnStatus::Variant status) {
  shared.conn(id, [&status](ConnView& row) { row.status.value = std::move(status); });
}

void finish_row(Shared& shared, std::uint32_t id) {
  shared.conn(id, [](ConnView& row) { row.finish(); });
}

}  // namespace

// Looks up the segment `id` owns and shortens its end to the cap on one request. With `start`
// 1000, a segment end of 5000 and a cap of 1500 the result is 2500; over FTP the cap is not
// applied and it stays 5000.
std::optional<std::uint64_t> request_end(Ctx& ctx, std::uint32_t id, std::uint64_t start) {
  const std::optional<std::uint64_t> segment_end =
      ctx.shared->with_planner([id](planner::Planner& planner) -> std::optional<std::uint64_t> {
        for (const auto& segment : planner.segments()) {
          if (segment.owner == std::optional<std::uint32_t>(id)) return segment.end;
        }
        return std::nullopt;
      });
  if (!segment_end) return std::nullopt;
  std::uint64_t end = std::max(*segment_end, start);
  if (const auto cap = ctx.options.cap(); cap && !ctx.ftp) {
    // The distance from `start` to the largest 64-bit value; without this bound a huge cap would
    // wrap the sum round to an end before `start`.
    const std::uint64_t room = std::numeric_limits<std::uint64_t>::max() - start;
    end = std::min(end, start + std::min(*cap, room));
  }
  return end;
}

asio::awaitable<std::expected<void, Error>> worker(std::optional<Body> first,
                                                   std::shared_ptr<Ctx> ctx, std::uint32_t id) {
  Shared& shared = *ctx->shared;
  const Options& options = ctx->options;
  // Spawned bound to a signal of its own (the segmented driver's), or awaited under until_stopped.
  const asio::cancellation_state stop = co_await asio::this_coro::cancellation_state;
  std::optional<std::uint64_t> resume_at;
  std::uint32_t attempts = 0;
  std::uint64_t bytes_at_failure = 0;

  for (;;) {
    if (cancelled(stop)) co_return Done(std::unexpected(Error(Error::Cancelled{})));

    const std::optional<planner::Assignment> assignment =
        shared.with_planner([&](planner::Planner& planner) {
          return planner.assign(id, resume_at.has_value(), resume_at.value_or(0));
        });
    resume_at.reset();
    if (!assignment) {
      finish_row(shared, id);
      co_return Done();
    }
    shared.conn(id, [](ConnView& row) {
      row.status.value = ConnStatus::Connecting{};
      row.speed = 0;
    });
    Target target = ctx->target();
    const std::uint64_t generation = target.generation;

    std::expected<std::optional<std::uint64_t>, Error> result;
    if (first) {
      std::optional<Body> body = std::move(first);
      first.reset();
      // The open answer begins at byte 0 and can serve no other offset, so it is dropped and the
      // mismatch handled like a failed request.
      if (assignment->from != 0) {
        body.reset();
        result = std::unexpected(Error(Error::BadRange{"probe segment no longer starts at 0"}));
      } else {
        const std::uint64_t end = request_end(*ctx, id, 0).value_or(assignment->to);
        auto receiving = receive_all(std::move(body), ctx, std::move(target), 0, end, 0, id, true);
        result = co_await std::move(receiving);
      }
    } else {
      // Once ranges are known to be refused, no request is sent. The own segment is released
      // before the planner is asked about connection 0: if that one holds a segment, this one
      // steps aside with success, otherwise it ends with NoRanges.
      if (ctx->ranges.load(std::memory_order_acquire) == Ranges::Refused) {
        const bool zero_holds = shared.with_planner([id](planner::Planner& planner) {
          planner.release(id);
          return planner.holds(0);
        });
        if (!zero_holds) co_return Done(std::unexpected(Error(Error::NoRanges{})));
        finish_row(shared, id);
        co_return Done();
      }
      const std::uint64_t from = assignment->from;
      const std::uint64_t end = request_end(*ctx, id, from).value_or(assignment->to);
      // The smallest of three bounds: with `already` 4096, an overlap option of 1024 and `from`
      // 500 it is 500, so going back by it cannot pass the start of the file.
      const std::uint64_t overlap = std::min({assignment->already, options.overlap, from});
      auto receiving =
          receive_all(std::nullopt, ctx, std::move(target), from, end, overlap, id, false);
      result = co_await std::move(receiving);
    }

    if (result) {
      // A position means going on from there with the failure count cleared; none means giving the
      // segment back and asking for another.
      if (*result) {
        attempts = 0;
        resume_at = **result;
      } else {
        shared.with_planner([id](planner::Planner& planner) { planner.release(id); });
      }
      continue;
    }
    Error e = std::move(result.error());

    if (e.is<Error::NoRanges>()) {
      const bool zero_holds = shared.with_planner([id](planner::Planner& planner) {
        planner.release(id);
        // Worker 0 streams the whole file from its start: it carries on alone.
        planner.make_single();
        return planner.holds(0);
      });
      if (!zero_holds) co_return Done(std::unexpected(std::move(e)));
      finish_row(shared, id);
      co_return Done();
    }

    struct Counts {
      std::uint32_t active = 0;
      std::uint32_t receiving = 0;
    };
    const Counts counts = shared.with_planner([id](planner::Planner& planner) {
      planner.release(id);
      return Counts{planner.active_workers(), planner.receiving_workers()};
    });
    const bool others = counts.active > 0;

    // Progress since the last failure starts the count of attempts again.
    std::uint64_t received = 0;
    shared.conn(id, [&received](ConnView& row) { received = row.received; });
    // Two failures with nothing received count 1, then 2; a third after 5000 new bytes counts 1
    // again, and a fourth still at 5000 counts 2.
    Failure failure{.attempts = received > bytes_at_failure ? 1 : attempts + 1,
                    .others = counts.active};
    const std::string host = ctx->target().url.host();
    if (options.host_limits && asks_host_limits(e, failure)) {
      failure.refused =
          options.host_limits->refused(host, std::max<std::uint32_t>(counts.receiving, 1));
    }

    switch (decide(e, failure, options)) {
      case Retry::AtOnce:
        shared.event(connection(id) + ": " + e.text());
        continue;
      case Retry::Fatal:
        co_return Done(std::unexpected(std::move(e)));
      case Retry::Limited: {
        const std::uint32_t limit = failure.refused->limit;
        shared.event(connection(id) + ": " + host + " allows " + std::to_string(limit) +
                     " connection(s) (learned)");
        set_status(shared, id, ConnStatus::Limited{limit, host});
        co_return Done();
      }
      case Retry::Refresh: {
        auto refreshing = ctx->refresh_target(generation);
        const bool refreshed = co_await std::move(refreshing);
        // The stop may have fired during the refresh; without this look a failed refresh would be
        // reported in place of the cancellation.
        if (cancelled(stop)) co_return Done(std::unexpected(Error(Error::Cancelled{})));
        if (refreshed) {
          set_status(shared, id, ConnStatus::Connecting{});
          continue;
        }
        // With an origin known, a status error that no refresh could cure is reported as an
        // expired link; other errors stay as they are.
        if (e.is<Error::Status>() && ctx->origin) e = Error(Error::LinkExpired{});
        [[fallthrough]];
      }
      case Retry::Fail:
        set_status(shared, id, ConnStatus::Failed{e});
        if (others) co_return Done();
        co_return Done(std::unexpected(std::move(e)));
      case Retry::GiveUp: {
        // Counted anew, as other connections may have started or ended since the release. The
        // error is returned only when none is active; otherwise it shows in this row alone.
        const std::uint32_t active =
            shared.with_planner([](planner::Planner& planner) { return planner.active_workers(); });
        set_status(shared, id, ConnStatus::Failed{e});
        if (active > 0) co_return Done();
        co_return Done(std::unexpected(std::move(e)));
      }
      case Retry::Again:
        break;
    }
    // The next failure is measured against these two. The segment is already released, so during
    // the wait another connection may take it, and the next assignment may be a different one or
    // none.
    attempts = failure.attempts;
    bytes_at_failure = received;
    shared.event(connection(id) + ": " + e.text() + "; retrying");
    set_status(shared, id, ConnStatus::Retrying{e});
    auto waiting = wait_to_retry(options, attempts, e);
    auto waited = co_await std::move(waiting);
    if (!waited) co_return Done(std::unexpected(std::move(waited.error())));
  }
}

}  // namespace jvr_engine::download
