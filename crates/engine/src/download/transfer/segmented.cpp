#include "download/transfer/segmented.hpp"

#include <algorithm>
#include <asio/any_io_executor.hpp>
#include <asio/bind_cancellation_slot.hpp>
#include <asio/cancellation_signal.hpp>
#include <asio/detached.hpp>
#include <asio/experimental/concurrent_channel.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/redirect_error.hpp>
#include <asio/strand.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "download/cancellable.hpp"
#include "download/retry_loop.hpp"
#include "download/transfer/saver.hpp"
#include "download/transfer/worker.hpp"
#include "jvr_engine/hosts/host_limits.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "kiln_tasks/spawn.hpp"

namespace jvr_engine::download {
namespace {

using Result = std::expected<void, Error>;

// No connection is opened for less than this much of the file.
constexpr std::uint64_t kBlock = 65'536;

// The end of one task the driver started beside itself.
struct Ended {
  enum class Kind : std::uint8_t { Worker, Proven, Saver };
  Kind kind = Kind::Worker;
  Result result;
  std::exception_ptr fault;  // the task threw
};

using Channel = asio::experimental::concurrent_channel<void(asio::error_code, Ended)>;

asio::awaitable<Result> wait_proven(std::shared_ptr<Ctx> ctx) {
  co_await ctx->ranges_proven.wait();
  co_return Result();
}

// Cancelled when the task's slot fires first.
asio::awaitable<Result> proven(std::shared_ptr<Ctx> ctx) {
  auto waiting = wait_proven(std::move(ctx));
  auto giving_way = or_cancelled(std::move(waiting));
  co_return co_await std::move(giving_way);
}

// Ends without error only when its slot fires; a failed save ends it with that error. A save
// under way when the slot fires is finished first: awaits do not throw on the cancellation.
// A resumed run's opening save runs while the connections start: it claims only bytes the part
// file holds flushed, as every save does, so nothing need wait for it. A fresh run has nothing
// yet a resume would use: its first save comes at the first check that finds bytes on disk, and
// a crash before it leaves a part file that the next claim of the name takes over.
asio::awaitable<Result> save_loop(std::shared_ptr<Ctx> ctx, state::ResumeState& state,
                                  LastSave& last, std::filesystem::path path) {
  co_await asio::this_coro::throw_if_cancelled(false);
  if (!never_saved(state)) {
    auto opening = save_state(ctx, state, last, path, true);
    Result opened = co_await std::move(opening);
    if (!opened) co_return opened;
  }
  while (true) {
    auto waiting = pause(*ctx->options.clock, ctx->options.save_every);
    Result waited = co_await std::move(waiting);
    if (!waited) co_return Result();
    auto saving = save_state(ctx, state, last, path, false);
    Result saved = co_await std::move(saving);
    if (!saved) co_return saved;
  }
}

// A worker in a task of its own: its awaits do not throw on a cancellation, so that the
// receive loop meets it where it looks and still writes out what it accepted.
asio::awaitable<Result> connection(std::optional<Body> first, std::shared_ptr<Ctx> ctx,
                                   std::uint32_t id) {
  co_await asio::this_coro::throw_if_cancelled(false);
  auto working = worker(std::move(first), std::move(ctx), id);
  co_return co_await std::move(working);
}

// The tasks the driver runs beside itself: the connection workers, the watch for proven ranges
// and the saver. Each runs on a strand of its own, bound to a cancellation signal of its own,
// and ends with one message on the channel, so the driver waits for all of them on one queue
// and never loses an end.
class Crew {
 public:
  // The threads' own executor under the driver's: a strand made over the driver's strand would
  // run every worker on that one strand.
  Crew(asio::any_io_executor home, std::shared_ptr<Ctx> ctx)
      : pool_(rt::unwrapped(home)),
        lanes_(rt::lanes()),
        ctx_(std::move(ctx)),
        channel_(std::make_shared<Channel>(home, kRoom)) {}

  // Where the runtime has lanes, the connections take turns over the driver's thread and the
  // lanes, so that receiving the bytes is spread over threads, each connection wholly on one.
  // The first connection stays with the answer already open on the driver's thread.
  void start_worker(std::optional<Body> first, std::uint32_t id) {
    ++workers_;
    const std::size_t turn = id % (lanes_.size() + 1);
    const bool on_lane = turn != 0 && !first;
    if (on_lane) rt::run_lanes();
    const asio::any_io_executor& where = on_lane ? lanes_[turn - 1] : pool_;
    worker_stops_.push_back(
        spawn(connection(std::move(first), ctx_, id), Ended::Kind::Worker, where));
  }

  void watch_ranges() {
    watching_ = true;
    watch_stop_ = spawn(proven(ctx_), Ended::Kind::Proven);
  }

  void start_saver(state::ResumeState& state, LastSave& last, std::filesystem::path path) {
    saving_ = true;
    saver_stop_ = spawn(save_loop(ctx_, state, last, std::move(path)), Ended::Kind::Saver);
  }

  std::uint32_t workers() const { return workers_; }
  // The driver's own slot fired: the connections and the watch were stopped with it.
  bool cancelled() const { return cancelled_; }
  // The saver's end when it came before it was asked to stop: always a failure.
  const std::optional<Ended>& saver_failure() const { return saver_failure_; }

  // The next end of a task. A cancellation of the driver, seen before the wait or ending it,
  // stops the connections and the watch; their ends still come here.
  asio::awaitable<Ended> next() {
    const asio::cancellation_state state = co_await asio::this_coro::cancellation_state;
    for (;;) {
      if (!cancelled_ && download::cancelled(state)) {
        cancelled_ = true;
        stop_workers();
      }
      asio::error_code failed;
      Ended ended =
          co_await channel_->async_receive(asio::redirect_error(asio::use_awaitable, failed));
      if (failed) {
        // Only the driver's cancellation ends the wait early: the channel is never closed.
        cancelled_ = true;
        stop_workers();
        continue;
      }
      switch (ended.kind) {
        case Ended::Kind::Worker:
          --workers_;
          break;
        case Ended::Kind::Proven:
          watching_ = false;
          break;
        case Ended::Kind::Saver:
          saving_ = false;
          if (!saver_stopped_) saver_failure_ = ended;
          break;
      }
      co_return ended;
    }
  }

  // The connections and the watch; the run and the saver go on.
  void stop_workers() {
    for (Stop& stop : worker_stops_)
      stop.cancel();
    watch_stop_.cancel();
  }

  // Stops what still runs and waits for all of it, so that none writes to the part file once
  // the driver has returned.
  asio::awaitable<void> wind_down() {
    stop_workers();
    saver_stopped_ = true;
    saver_stop_.cancel();
    while (workers_ > 0 || saving_ || watching_) {
      Ended ignored = co_await next();
      (void)ignored;
    }
  }

 private:
  // Room for the end of every task that can run at once.
  static constexpr std::size_t kRoom = 256;

  // A task's cancellation signal, emitted on the task's strand.
  class Stop {
   public:
    Stop() = default;
    Stop(asio::any_io_executor strand, std::shared_ptr<asio::cancellation_signal> signal)
        : strand_(std::move(strand)), signal_(std::move(signal)) {}
    void cancel() {
      if (!signal_) return;
      asio::post(strand_, [signal = signal_] { signal->emit(asio::cancellation_type::terminal); });
    }

   private:
    asio::any_io_executor strand_;
    // Shared with a posted emit, which may come after the task ended.
    std::shared_ptr<asio::cancellation_signal> signal_;
  };

  // The task's signal is kept alive by its completion too: the task's cancellation state lives
  // in it.
  Stop spawn(asio::awaitable<Result> task, Ended::Kind kind) {
    return spawn(std::move(task), kind, pool_);
  }
  Stop spawn(asio::awaitable<Result> task, Ended::Kind kind, const asio::any_io_executor& where) {
    auto channel = channel_;
    asio::any_io_executor strand = rt::own_strand(where);
    auto signal = std::make_shared<asio::cancellation_signal>();
    auto done = [channel, kind, signal](std::exception_ptr fault, Result result) {
      Ended ended{kind, std::move(result), std::move(fault)};
      channel->async_send(asio::error_code(), std::move(ended), asio::detached);
    };
    // The task's exception goes with its end to the driver, which makes it the run's.
    kiln_tasks::spawn_to(strand, std::move(task),
                         asio::bind_cancellation_slot(signal->slot(), std::move(done)));
    return Stop(strand, std::move(signal));
  }

  asio::any_io_executor pool_;
  std::vector<asio::any_io_executor> lanes_;
  std::shared_ptr<Ctx> ctx_;
  std::shared_ptr<Channel> channel_;
  // One per worker started; a stop of one that already ended does nothing.
  std::vector<Stop> worker_stops_;
  Stop saver_stop_;
  Stop watch_stop_;
  bool cancelled_ = false;
  bool saver_stopped_ = false;
  std::optional<Ended> saver_failure_;
  std::uint32_t workers_ = 0;
  bool saving_ = false;
  bool watching_ = false;
};

// Stops every worker and waits for all of them to end.
asio::awaitable<void> stop_connections(Crew& crew) {
  crew.stop_workers();
  while (crew.workers() > 0) {
    Ended ignored = co_await crew.next();
    (void)ignored;
  }
}

// None: the saver failed first.
asio::awaitable<std::optional<Result>> supervise(std::shared_ptr<Ctx> ctx,
                                                 std::optional<Body> first, Crew& crew) {
  std::uint32_t started = 0;
  // A first answer that holds the rest of the file already leaves no piece for another
  // connection to ask for.
  bool whole = false;
  if (first && first->len().value_or(0) >= ctx->size) {
    auto looking = first->arrived();
    whole = co_await std::move(looking);
  }
  if (first) {
    ctx->shared->with_planner([](planner::Planner& p) { p.assign(0, false, 0); });
    crew.start_worker(std::move(first), 0);
    started = 1;
  }

  const std::string host = ctx->target().url.host();
  std::uint32_t cap = ctx->options.connections();
  if (ctx->options.host_limits) {
    const std::optional<std::uint32_t> learned = ctx->options.host_limits->cap(host);
    if (learned && *learned < cap) {
      ctx->shared->event(host + " allows " + std::to_string(*learned) + " connection(s) (learned)");
      cap = std::max<std::uint32_t>(*learned, 1);
    }
  }
  const std::uint64_t blocks =
      std::max<std::uint64_t>(ctx->size / kBlock + (ctx->size % kBlock != 0 ? 1 : 0), 1);
  const auto wanted = whole ? 1u : static_cast<std::uint32_t>(std::min<std::uint64_t>(cap, blocks));
  // The lanes' threads start while the first answer is still read, ready for the connections
  // that follow it; a download of one connection starts none.
  if (wanted > 1) rt::run_lanes();

  bool waiting = ctx->posted_whole;
  auto start_more = [&] {
    while (started < wanted && !(waiting && started >= 1)) {
      crew.start_worker(std::nullopt, started);
      ++started;
    }
  };
  start_more();
  if (waiting) crew.watch_ranges();

  std::optional<Error> last_error;
  while (true) {
    Ended ended = co_await crew.next();
    if (crew.cancelled()) {
      co_await stop_connections(crew);
      co_return Result(std::unexpected(Error(Error::Cancelled{})));
    }
    if (ended.kind == Ended::Kind::Saver) co_return std::nullopt;
    if (ended.kind == Ended::Kind::Proven) {
      if (ended.fault) std::rethrow_exception(ended.fault);
      if (waiting && ended.result) {
        waiting = false;
        start_more();
      }
      continue;
    }

    // The worker's own exception goes on as it was: its message is what tells the fault.
    if (ended.fault) std::rethrow_exception(ended.fault);
    if (!ended.result) {
      if (ended.result.error().is_fatal()) {
        co_await stop_connections(crew);
        co_return Result(std::unexpected(ended.result.error()));
      }
      last_error = ended.result.error();
    }
    const bool complete =
        ctx->shared->with_planner([](planner::Planner& p) { return p.is_complete(); });
    if (complete) {
      co_await stop_connections(crew);
      co_return Result();
    }
    if (crew.workers() == 0) {
      if (last_error) co_return Result(std::unexpected(*last_error));
      crew.start_worker(std::nullopt, started);
      ++started;
    }
  }
}

}  // namespace

asio::awaitable<std::expected<void, Error>> segmented(std::optional<Body> first,
                                                      state::ResumeState& state,
                                                      std::shared_ptr<Ctx> ctx) {
  const std::filesystem::path path = state::state_path(state.dest);
  LastSave last{0, 0, ctx->options.clock->now(), std::chrono::steady_clock::duration::zero()};

  Crew crew(co_await asio::this_coro::executor, ctx);
  crew.start_saver(state, last, path);
  std::optional<Result> supervised;
  std::exception_ptr fault;
  try {
    auto supervising = supervise(ctx, std::move(first), crew);
    supervised = co_await std::move(supervising);
  } catch (...) {
    fault = std::current_exception();
  }
  // Even a driver that failed, or was cancelled from outside, waits for its tasks: they hold
  // references into this frame and write to the part file.
  if (fault) co_await asio::this_coro::reset_cancellation_state();
  auto winding = crew.wind_down();
  co_await std::move(winding);
  if (fault) std::rethrow_exception(fault);

  Result result;
  if (const auto& failed = crew.saver_failure(); failed) {
    if (failed->fault) std::rethrow_exception(failed->fault);
    result = failed->result;
  } else {
    result = *supervised;
  }

  if (!result && result.error().is<Error::NoRanges>()) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    co_return result;
  }
  // A finished download that was never saved, and whose state file finishing would remove at
  // once, needs none: finishing flushes the part file before it takes the final name.
  if (result && never_saved(state) && !ctx->options.keep_state_at_end) co_return result;
  auto closing = save_state(ctx, state, last, path, true);
  Result closed = co_await std::move(closing);
  if (!closed) co_return closed;
  co_return result;
}

}  // namespace jvr_engine::download
