#include "download/transfer/receive.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "download/cancellable.hpp"
#include "download/transfer/pass_limiters.hpp"
#include "download/transfer/ranged.hpp"
#include "download/transfer/worker.hpp"
#include "download/transfer/writer.hpp"
#include "jvr_engine/hosts/host_limits.hpp"
#include "jvr_engine/http/client.hpp"
#include "jvr_engine/limiter/limiter.hpp"
#include "jvr_engine/planner/planner.hpp"
#include "jvr_engine/rt/clock.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_platform/io_error.hpp"

namespace jvr_engine::download {
namespace {

using Clock = std::chrono::steady_clock;
using Received = std::expected<Ending, Error>;

constexpr Clock::duration kTick = std::chrono::milliseconds(500);
// A request must have this much behind it before its speed counts as the best.
constexpr std::uint64_t kBestBytes = 262'144;
constexpr Clock::duration kBestAfter = std::chrono::milliseconds(100);
constexpr Clock::duration kWindow = std::chrono::seconds(1);
// Less network time than this says nothing about a connection's speed.
constexpr Clock::duration kShedAfter = std::chrono::seconds(2);
// A disk wait this recent means the disk, not the network, set everyone's pace.
constexpr Clock::duration kQuietAfterWait = std::chrono::seconds(2);
constexpr std::uint64_t kNoSpeed = std::uint64_t{1} << 62;
// A connection that ends its segment within this is left to finish it.
constexpr double kCloseEnough = 2.0;

std::uint64_t net_speed(const Pace& pace, Clock::duration net) {
  return rate(pace.bytes, net);
}

// The speed a connection is measured against: the best one request reached, or the run's
// share per receiving connection of its best total rate when that is lower.
std::uint64_t shed_bar(Ctx& ctx, std::uint32_t receiving) {
  const std::uint64_t best = ctx.shared->best_speed();
  const std::uint64_t best_rate = ctx.shared->best_rate();
  if (best_rate == 0) return best;
  return std::min(best, best_rate / std::max<std::uint32_t>(receiving, 1));
}

// Far below the bar, with more left than it can finish soon.
bool too_slow(std::uint64_t speed, std::uint64_t bar, std::uint64_t left) {
  if (4 * speed >= bar) return false;
  const double finish_in =
      static_cast<double>(left) / static_cast<double>(std::max<std::uint64_t>(speed, 1));
  return finish_in > kCloseEnough;
}

bool is_ftp(const Body& body) {
  if (std::holds_alternative<Body::Ftp>(body.value())) return true;
  const auto* peeked = std::get_if<Body::Peeked>(&body.value());
  return peeked != nullptr && peeked->rest && is_ftp(*peeked->rest);
}

// Bytes of the part file at `offset`; fewer only at the file's end.
jvr_platform::IoResult<std::size_t> read_at(int fd, std::uint64_t offset, std::uint8_t* into,
                                            std::size_t len) {
  std::size_t got = 0;
  while (got < len) {
    const ssize_t n = ::pread(fd, into + got, len - got, static_cast<off_t>(offset + got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(jvr_platform::IoError::last_os_error());
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

asio::awaitable<std::expected<bool, Error>> close_body(Body& body, bool finished) {
  co_await body.done(finished);
  co_return true;
}

// Everything accepted goes to disk before the request leaves with `result`; a failing writer
// wins.
asio::awaitable<Received> leave(Writer& writer, Pace& pace, Received result) {
  auto finishing = writer.finish(pace);
  auto finished = co_await std::move(finishing);
  if (!finished) co_return Received(std::unexpected(std::move(finished.error())));
  co_return result;
}

// What the planner let a connection write of the bytes it received.
struct Grant {
  bool refused = false;
  std::uint64_t granted = 0;
  bool complete = false;  // the worker's segment ends within what was granted
  std::uint32_t receiving = 0;
};

Grant claim(Ctx& ctx, std::uint32_t id, std::uint64_t cursor, std::uint64_t n, bool first,
            bool count_receiving) {
  return ctx.shared->with_planner([&](planner::Planner& planner) {
    Grant out;
    auto granted = planner.claim(id, cursor, n);
    if (!granted) {
      out.refused = true;
      return out;
    }
    out.granted = *granted;
    // A first answer asked without a range streams on over the segments nobody started yet.
    if (first && ctx.ranges.load(std::memory_order_acquire) != Ranges::Work) {
      while (out.granted < n && planner.absorb_next(id)) {
        auto more = planner.claim(id, cursor + out.granted, n - out.granted);
        if (!more) break;
        out.granted += *more;
      }
    }
    out.complete = planner.segment_ends_by(id, cursor + out.granted);
    if (count_receiving) out.receiving = planner.receiving_workers();
    return out;
  });
}

void refund(limiter::Limiter& own, limiter::Limiter* global, std::uint64_t n) {
  if (n == 0) return;
  own.refund(n);
  if (global != nullptr) global->refund(n);
}

// Once 500 ms passed since `tick`: the row's speed, the run's best speeds, and whether the
// connection is to be shed as slow.
bool ticked(Ctx& ctx, const Pace& pace, std::uint64_t cursor, std::uint32_t id,
            std::chrono::steady_clock::time_point& tick) {
  const Clock::time_point now = ctx.options.clock->now();
  if (now - tick < kTick) return false;
  tick = now;
  const std::uint64_t speed = rate(pace.bytes, now - pace.start);
  ctx.shared->conn(id, [speed](ConnView& row) { row.speed = speed; });
  note_best(ctx, pace, now);
  return should_shed(ctx, pace, cursor, id, now);
}

}  // namespace

std::uint64_t rate(std::uint64_t bytes, std::chrono::steady_clock::duration d) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  if (d <= std::chrono::steady_clock::duration::zero()) return kMax;
  const double seconds = std::chrono::duration<double>(d).count();
  const double per_second = static_cast<double>(bytes) / seconds;
  // 2^64 itself is the first double past the largest u64.
  if (!(per_second < 18446744073709551616.0)) return kMax;
  return static_cast<std::uint64_t>(per_second);
}

void note_best(Ctx& ctx, const Pace& pace, std::chrono::steady_clock::time_point now) {
  Shared& shared = *ctx.shared;
  const Clock::duration elapsed = now - pace.start;
  // A request that brought its bytes sooner still counts, at the speed it had at least: where
  // every other request ends that fast, a stalled one would otherwise have nothing to be
  // measured against and hold the file until the read time-out.
  if (pace.bytes >= kBestBytes) {
    shared.raise_best_speed(rate(pace.bytes, std::max(elapsed, kBestAfter)));
  }
  const std::optional<Clock::time_point> last_wait = shared.last_wait();
  auto [lock, sample] = shared.lock_rate();
  const std::uint64_t received = shared.received();
  if (!sample.at) {
    sample.at = now;
    sample.received_then = received;
    return;
  }
  const Clock::duration window = now - *sample.at;
  if (window < kWindow) return;
  // A window with a disk wait in it measured the disk.
  if (!(last_wait && now - *last_wait < window + kWindow)) {
    const std::uint64_t got = received > sample.received_then ? received - sample.received_then : 0;
    sample.best_rate = std::max(sample.best_rate, rate(got, window));
  }
  sample.at = now;
  sample.received_then = received;
}

bool should_shed(Ctx& ctx, const Pace& pace, std::uint64_t cursor, std::uint32_t id,
                 std::chrono::steady_clock::time_point now) {
  // A limited run is slow on purpose.
  if (ctx.shared->limiter.get() > 0) return false;
  if (ctx.options.limiter && ctx.options.limiter->get() > 0) return false;
  if (!ctx.options.replace_slow) return false;
  if (ctx.options.cap()) return false;
  const Clock::duration net = pace.on_net(now);
  if (net < kShedAfter) return false;
  const std::optional<Clock::time_point> last_wait = ctx.shared->last_wait();
  if (last_wait && now - *last_wait < kQuietAfterWait) return false;
  // Silence as long as it takes to judge a speed is a standstill: no rest of a segment is close
  // enough to wait for, however small.
  const bool standing = now - pace.heard >= kShedAfter;
  const std::uint64_t speed = standing ? 0 : net_speed(pace, net);
  if (speed >= kNoSpeed) return false;
  std::uint32_t receiving = 0;
  std::uint64_t left = 0;
  ctx.shared->with_planner([&](planner::Planner& planner) {
    receiving = planner.receiving_workers();
    for (const auto& segment : planner.segments()) {
      if (segment.owner == std::optional<std::uint32_t>(id)) {
        left = segment.end > cursor ? segment.end - cursor : 0;
        break;
      }
    }
  });
  return too_slow(speed, shed_bar(ctx, receiving), left);
}

namespace {

// Runs under until_stopped: the reads and limiter waits give way to the task's slot.
asio::awaitable<std::expected<Ending, Error>> receive_one(Body body, std::shared_ptr<Ctx> ctx,
                                                          std::uint64_t start, std::uint64_t end,
                                                          std::uint64_t overlap, std::uint32_t id,
                                                          bool first) {
  Shared& shared = *ctx->shared;
  shared.conn(id, [](ConnView& row) { row.status.value = ConnStatus::Receiving{}; });
  Writer writer(ctx, id, start);
  const rt::Clock& clock = *ctx->options.clock;
  Pace pace;
  pace.start = clock.now();
  pace.heard = pace.start;
  Clock::time_point tick = pace.start;
  std::uint64_t overlap_left = overlap;
  std::vector<std::uint8_t> on_disk;
  limiter::Limiter& own = shared.limiter;
  limiter::Limiter* global = ctx->options.limiter.get();
  hosts::HostLimits* host_limits = ctx->options.host_limits.get();
  const asio::cancellation_state stop = co_await asio::this_coro::cancellation_state;
  const int fd = ctx->part->get();
  std::optional<Error> body_error;
  bool ended = false;

  const std::shared_ptr<http::BodySink> sink = writer.sink();
  // The time its transfer waited for one of the run's buffers is the run's, not the network's:
  // no slowness to shed the connection for.
  auto charge_turns = [&](Clock::time_point now) {
    const Clock::duration waited = writer.waited_for_buffer();
    if (waited > Clock::duration::zero()) pace.hold_up(shared, waited, now);
  };
  const bool in_turns = ctx->blocks->bounded();

  for (;;) {
    // What the transfer landed in the writer's buffer already is taken as it lies: a step
    // through the body's awaited layers and the transfer's strand costs more than a small
    // buffer's bytes. The stop is looked at by the next wait, within the landing's bytes.
    const Piece landed = overlap_left == 0 ? body.landed(*sink) : Piece();
    std::expected<std::optional<Piece>, Error> got = std::optional<Piece>(landed);
    if (landed.empty()) {
      // The wait ends at the next tick, so that a connection that receives nothing is judged
      // too. Past the bytes to compare, the body puts its bytes straight into the writer's
      // buffer.
      auto reading = body.chunk(clock.steady(tick + kTick), overlap_left == 0 ? sink : nullptr);
      auto giving_way = or_cancelled(std::move(reading));
      got = co_await std::move(giving_way);
      if (!got && got.error().is<Error::Cancelled>() && cancelled(stop)) {
        Received cancelled(std::unexpected(std::move(got.error())));
        co_return co_await leave(writer, pace, std::move(cancelled));
      }
    }

    std::optional<std::uint64_t> completed;
    bool written = false;  // the step reported the segment on disk: nothing left to finish
    if (!got || !*got) {
      ended = true;
      if (!got) body_error = std::move(got.error());
    } else if (Piece piece = **got; piece.empty()) {  // nothing came within the tick
      if (in_turns) {
        const Clock::time_point now = clock.now();
        charge_turns(now);
        if (sink->starved()) pace.heard = now;  // its silence is the wait's
      }
      if (writer.owes_buffer()) {
        // Its buffer goes to the disk and back to the run, to whichever connection waits.
        writer.close();
        auto stepping = writer.step(pace);
        Writer::Result stepped = co_await std::move(stepping);
        if (!stepped) co_return Received(std::unexpected(std::move(stepped.error())));
        completed = *stepped;
        written = completed.has_value();
      }
      if (!written) {
        if (ticked(*ctx, pace, writer.next(), id, tick)) {
          Received slow(std::unexpected(Error(Error::SlowConnection{})));
          co_return co_await leave(writer, pace, std::move(slow));
        }
        continue;
      }
    } else {
      pace.heard = clock.now();
      if (in_turns) charge_turns(pace.heard);

      while (overlap_left > 0 && !piece.empty()) {
        const std::size_t m =
            static_cast<std::size_t>(std::min<std::uint64_t>(overlap_left, piece.size()));
        on_disk.resize(m);
        const std::uint64_t at = start - overlap_left;
        std::uint8_t* into = on_disk.data();
        auto read = [fd, at, into, m]() { return read_at(fd, at, into, m); };
        auto was = co_await rt::blocking(std::move(read));
        if (!was) co_return Received(std::unexpected(Error::from(std::move(was.error()))));
        if (*was != m || std::memcmp(into, piece.data(), m) != 0) {
          Received changed(std::unexpected(Error(Error::FileChanged{})));
          co_return co_await leave(writer, pace, std::move(changed));
        }
        piece = piece.subspan(m);
        overlap_left -= m;
      }
      if (piece.empty()) continue;
      const std::uint64_t n = piece.size();

      if (!passes_at_once(own, global, n)) {
        auto passing = pass_limiters(own, global, n);
        auto passed = co_await std::move(passing);
        if (!passed) {
          Received cancelled(std::unexpected(std::move(passed.error())));
          co_return co_await leave(writer, pace, std::move(cancelled));
        }
      }

      const bool count_receiving = pace.bytes == 0 && host_limits != nullptr;
      const Grant claimed = claim(*ctx, id, writer.next(), n, first, count_receiving);
      if (claimed.refused) {
        refund(own, global, n);
        Received lost(Ending{Ending::Lost{}});
        co_return co_await leave(writer, pace, std::move(lost));
      }
      refund(own, global, n - claimed.granted);
      if (claimed.granted > 0 && count_receiving) {
        host_limits->working(ctx->target().url.host(), claimed.receiving);
      }

      writer.push(piece.first(static_cast<std::size_t>(claimed.granted)));
      pace.bytes += claimed.granted;
      shared.add_received(claimed.granted);

      if (ticked(*ctx, pace, writer.next(), id, tick)) {
        Received slow(std::unexpected(Error(Error::SlowConnection{})));
        co_return co_await leave(writer, pace, std::move(slow));
      }

      if (!claimed.complete) {
        std::optional<Writer::Result> stepped = writer.step_now();
        if (!stepped) {
          auto making_room = writer.make_room(pace);
          stepped = co_await std::move(making_room);
        }
        if (!*stepped) co_return Received(std::unexpected(std::move(stepped->error())));
        if (!**stepped) continue;
        completed = **stepped;
        written = true;
      }
    }

    // The end of a request.
    if (!written) {
      auto finishing = writer.finish(pace);
      auto finished = co_await std::move(finishing);
      if (!finished) co_return Received(std::unexpected(std::move(finished.error())));
      completed = *finished;
    }
    if (completed) {
      note_best(*ctx, pace, clock.now());
      // Only a body read to its range's end can leave its connection for reuse; a failed one
      // is dropped with its failure.
      if (!body_error && (writer.position() >= end || is_ftp(body))) {
        auto closing = close_body(body, ended);
        auto giving_way = or_cancelled(std::move(closing));
        (void)co_await std::move(giving_way);
      }
      co_return Received(Ending{Ending::Finished{*completed}});
    }
    // The segment looked used up but is not on disk as complete: read on.
    if (!ended) continue;
    if (body_error) co_return Received(std::unexpected(std::move(*body_error)));
    if (writer.position() >= end && ctx->options.cap()) {
      co_return Received(Ending{Ending::More{writer.position()}});
    }
    co_return Received(std::unexpected(Error(Error::ShortBody{})));
  }
}

}  // namespace

asio::awaitable<std::expected<Ending, Error>> receive(Body body, std::shared_ptr<Ctx> ctx,
                                                      std::uint64_t start, std::uint64_t end,
                                                      std::uint64_t overlap, std::uint32_t id,
                                                      bool first) {
  // Awaited in the worker's task, whose awaits do not throw on a cancellation: the loop looks
  // at the slot at each wait and still writes out what it accepted.
  auto receiving = receive_one(std::move(body), std::move(ctx), start, end, overlap, id, first);
  co_return co_await std::move(receiving);
}

asio::awaitable<std::expected<std::optional<std::uint64_t>, Error>> receive_all(
    std::optional<Body> body, std::shared_ptr<Ctx> ctx, Target target, std::uint64_t start,
    std::uint64_t end, std::uint64_t overlap, std::uint32_t id, bool first) {
  using Out = std::expected<std::optional<std::uint64_t>, Error>;
  std::optional<Body> next;
  // Nothing lies before the file's start to compare.
  overlap = std::min(overlap, start);
  if (body) {
    next = std::move(body);
    overlap = 0;
  } else {
    auto asking = request(ctx, target, start - overlap, end);
    auto asked = co_await std::move(asking);
    if (!asked) co_return Out(std::unexpected(std::move(asked.error())));
    next.emplace(std::move(*asked));
  }
  for (;;) {
    auto receiving = receive(std::move(*next), ctx, start, end, overlap, id, first);
    next.reset();
    auto received = co_await std::move(receiving);
    if (!received) co_return Out(std::unexpected(std::move(received.error())));
    if (const auto* finished = std::get_if<Ending::Finished>(&received->value)) {
      co_return Out(finished->end);
    }
    if (std::holds_alternative<Ending::Lost>(received->value)) co_return Out(std::nullopt);
    const std::uint64_t at = std::get<Ending::More>(received->value).at;
    const std::optional<std::uint64_t> more_end = request_end(*ctx, id, at);
    if (!more_end || *more_end <= at) co_return Out(std::nullopt);
    auto asking = request(ctx, target, at, *more_end);
    auto asked = co_await std::move(asking);
    if (!asked) co_return Out(std::unexpected(std::move(asked.error())));
    next.emplace(std::move(*asked));
    start = at;
    end = *more_end;
    overlap = 0;
    first = false;
  }
}

}  // namespace jvr_engine::download
