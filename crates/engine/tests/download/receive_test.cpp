/*
 * Checks the receive side of a download: first the arithmetic that judges a connection's speed and
 * decides where a request ends, then whole requests against a loopback server. The first group
 * builds a context with no connection behind it and passes clock times in, so its results don't
 * depend on how fast the test runs. The Receive tests follow a fixed order: serve a resource,
 * start a run with a plan, assign a segment to worker 0, then receive. They then compare three
 * records that must agree: the returned result, the received counters, and the bytes in the part
 * file.
 */
#include "download/transfer/receive.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "connection_run.hpp"
#include "download/transfer/ranged.hpp"
#include "download/transfer/worker.hpp"
#include "jvr_engine/limiter/limiter.hpp"
#include "jvr_engine/planner/planner.hpp"

namespace jvr_engine::download {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::ConnectionRun;
using testing::spawn_on;
using testing::within;
// The largest 64-bit value, which the expected results use where a rate or a request end
// saturates.
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// A context without a network: for the tests of the bookkeeping alone.
std::shared_ptr<Ctx> offline(Options options, planner::Planner plan) {
  const url::Url address = *url::Url::parse("http://files.example/f.bin");
  auto shared = std::make_shared<Shared>(address);
  // The size has to be read before the plan is moved into the shared state on the next line;
  // afterwards the local plan is a moved-from object.
  const std::uint64_t size = plan.size();
  shared->set_planner(std::move(plan));
  Target target{http::Headers(), address, std::nullopt, 0};
  return std::make_shared<Ctx>(std::move(options), DownloadClient(nullptr, get_policy(), nullptr),
                               std::make_shared<disk::File>(jvr_platform::UniqueFd()), shared,
                               std::make_shared<AsGet>(), size, std::move(target),
                               state::Validators());
}

// Fractions are dropped, so 1000 bytes in 3 s give 333. A duration of zero gives the maximum even
// for 0 bytes, which avoids a division by zero, and a quotient too large for 64 bits stays at the
// maximum. The last case starts from 2^63 - 1 and expects 2^63: the calculation passes through
// floating point, which cannot hold the odd value and rounds it up. An exact integer division
// would fail this case.
TEST(Rate, DividesAndSaturates) {
  struct Case {
    std::uint64_t bytes;
    Clock::duration d;
    std::uint64_t rate;
  };
  const Case cases[] = {
      {1000, 1s, 1000},  {1000, 3s, 333},  {1500, 500ms, 3000},
      {0, 1s, 0},        {1, 0s, kMax},    {0, 0s, kMax},
      {kMax, 1ns, kMax}, {kMax, 1s, kMax}, {kMax / 2, 1s, std::uint64_t{1} << 63},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bytes) + " bytes in " + std::to_string(c.d.count()));
    EXPECT_EQ(rate(c.bytes, c.d), c.rate);
  }
}

// The cases share one context, so their order matters: the best speed carries over from one to the
// next and only rises. A request counts from 262,144 bytes on, and one byte less leaves the best
// at 0. Times under 100 ms are treated as 100 ms, so 262,144 bytes in 10 ms count as 2,621,440
// bytes per second and not ten times that, which keeps a short burst from setting an unreachable
// standard.
TEST(NoteBest, KeepsTheBestRequestOnceItHasEnoughBehindIt) {
  auto ctx = offline(Options(), planner::Planner(1000, 1));
  const Clock::time_point now = Clock::now();
  struct Case {
    std::uint64_t bytes;
    Clock::duration elapsed;
    std::uint64_t best_after;
  };
  const Case cases[] = {
      {262'143, 1s, 0},             // too little to judge
      {262'144, 10ms, 2'621'440},   // sooner: timed as 100 ms, no faster than it was
      {262'144, 100ms, 2'621'440},  // the same speed
      {524'288, 1s, 2'621'440},     // slower: the best stays
      {10'485'760, 2s, 5'242'880},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bytes) + " bytes");
    Pace pace;
    pace.bytes = c.bytes;
    pace.start = now - c.elapsed;
    note_best(*ctx, pace, now);
    EXPECT_EQ(ctx->shared->best_speed(), c.best_after);
  }
}

// The steps build on each other, because note_best keeps the open window in the shared state
// between calls. Step three measures 5,001,000 - 1,000 bytes over 2 s, which is 2,500,000 per
// second, and opens a new window at 2 s. The disk wait at 2.5 s spoils that window, so the 10 MB
// that arrived in it set no rate. The next window starts at 3.5 s, after the wait, and is measured
// again: 1,500,000 bytes in 1.5 s are 1,000,000 per second, below the best.
TEST(NoteBest, MeasuresTheRunsRateOverWindowsWithoutDiskWaits) {
  auto ctx = offline(Options(), planner::Planner(1000, 1));
  Shared& shared = *ctx->shared;
  const Clock::time_point t0 = Clock::now();
  const Pace idle;
  struct Step {
    Clock::duration at;
    std::uint64_t received;
    std::optional<Clock::duration> last_wait;
    std::uint64_t best_rate;
    Clock::duration window_from;
  };
  const Step steps[] = {
      {0s, 1'000, std::nullopt, 0, 0s},                 // the first window opens
      {500ms, 5'000, std::nullopt, 0, 0s},              // under a second: nothing
      {2s, 5'001'000, std::nullopt, 2'500'000, 2s},     // 5 MB in 2 s
      {3500ms, 15'001'000, 2500ms, 2'500'000, 3500ms},  // a disk wait inside: new window only
      {5s, 16'501'000, 2500ms, 2'500'000, 5s},          // measured, but slower
      {7s, 24'501'000, 2500ms, 4'000'000, 7s},          // 8 MB in 2 s
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(
        std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(s.at).count()));
    // The table holds running totals while add_received takes an increment, so the difference to
    // the current total is added. The totals in the table must therefore never fall.
    shared.add_received(s.received - shared.received());
    shared.set_last_wait(s.last_wait ? std::optional(t0 + *s.last_wait) : std::nullopt);
    note_best(*ctx, idle, t0 + s.at);
    // The lock lives until the end of the loop body, so the sample stays stable during both checks
    // and the lock is released before the next step calls note_best.
    auto [lock, sample] = shared.lock_rate();
    EXPECT_EQ(sample.best_rate, s.best_rate);
    EXPECT_EQ(sample.at, t0 + s.window_from);
  }
}

// The measured connection runs at 100 KB/s, and the basic rule sheds it when that is below a
// quarter of the best speed: against 2 MB/s the line is 500 KB/s. With 400 KB/s as the best, the
// quarter is exactly 100 KB/s and the connection stays. A known rate of the whole run lowers the
// standard: 300 KB/s puts the line at 75 KB/s, while 1 MB/s puts it at 250 KB/s and the connection
// goes.
TEST(ShouldShed, StopsOnlyAConnectionFarBehindWithMuchLeft) {
  constexpr std::uint64_t kSize = 2'000'000;
  struct Case {
    // The defaults describe a connection that would be shed if enough is left, so a case names
    // just the condition it changes. A new field with a default belongs where it does not shift
    // the positional initializers below.
    const char* name;
    std::uint64_t left;
    bool shed;
    std::uint64_t own_limit = 0;
    std::uint64_t global_limit = 0;
    std::optional<std::uint64_t> cap;
    bool replace_slow = true;
    std::optional<Clock::duration> last_wait_ago;
    std::uint64_t best_rate = 0;
    // Time spent waiting, which is taken off the elapsed time. With 1.5 s of the 3 s waited, 1.5 s
    // of network time remain, too little to judge the connection by.
    Clock::duration waited{};
    std::uint64_t best = 2'000'000;
    // Silence has its own rule: from 2 s on, the connection is shed even with 10 bytes left, since
    // its average speed no longer says when it will finish. Limits, a recent disk wait and a
    // missing best speed still prevent it.
    Clock::duration silent{};  // since the last bytes came
  };
  const Case cases[] = {
      {"100 KB/s against 2 MB/s with 1 MB left", 1'000'000, true},
      {"150 KB left: done in 1.5 s", 150'000, false},
      {"the run's own limit", 1'000'000, false, 500'000},
      {"the global limit", 1'000'000, false, 0, 500'000},
      {"capped requests", 1'000'000, false, 0, 0, 1'048'576},
      {"replacing slow connections off", 1'000'000, false, 0, 0, std::nullopt, false},
      {"a disk wait 1 s ago", 1'000'000, false, 0, 0, std::nullopt, true, 1s},
      {"a disk wait 3 s ago", 1'000'000, true, 0, 0, std::nullopt, true, 3s},
      {"the run's share is only 300 KB/s", 1'000'000, false, 0, 0, std::nullopt, true, std::nullopt,
       300'000},
      {"the run's share is 1 MB/s", 1'000'000, true, 0, 0, std::nullopt, true, std::nullopt,
       1'000'000},
      {"1.5 s of network time", 1'000'000, false, 0, 0, std::nullopt, true, std::nullopt, 0,
       1500ms},
      {"a quarter of the best exactly",
       1'000'000,
       false,
       0,
       0,
       std::nullopt,
       true,
       std::nullopt,
       0,
       {},
       400'000},
      {.name = "150 KB left, but nothing for 2 s", .left = 150'000, .shed = true, .silent = 2s},
      {.name = "150 KB left, nothing for 1.5 s", .left = 150'000, .shed = false, .silent = 1500ms},
      {.name = "nothing for 2 s with 10 bytes left", .left = 10, .shed = true, .silent = 2s},
      {.name = "nothing for 2 s, and no speed known to compare",
       .left = 1'000'000,
       .shed = false,
       .best = 0,
       .silent = 2s},
      {.name = "nothing for 5 s under the run's limit",
       .left = 1'000'000,
       .shed = false,
       .own_limit = 500'000,
       .silent = 5s},
      {.name = "nothing for 5 s, a disk wait 1 s ago",
       .left = 1'000'000,
       .shed = false,
       .last_wait_ago = 1s,
       .silent = 5s},
  };
  const Clock::time_point now = Clock::now();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Options options;
    options.byte_cap = c.cap;
    options.replace_slow = c.replace_slow;
    if (c.global_limit > 0) {
      options.limiter = std::make_shared<limiter::Limiter>();
      options.limiter->set(c.global_limit);
    }
    planner::Planner plan(kSize, 4096);
    // Worker 0 takes the whole file as its segment, so the distance from the current position to
    // the segment's end is the case's left value.
    ASSERT_TRUE(plan.assign(0, false, 0));
    auto ctx = offline(options, std::move(plan));
    Shared& shared = *ctx->shared;
    if (c.own_limit > 0) shared.limiter.set(c.own_limit);
    shared.raise_best_speed(c.best);
    // The lock returned with the sample is a temporary that lasts until the end of this statement,
    // so it is already released when should_shed runs.
    shared.lock_rate().second.best_rate = c.best_rate;
    if (c.last_wait_ago) shared.set_last_wait(now - *c.last_wait_ago);
    // 300 KB in 3 s: 100 KB/s.
    Pace pace;
    pace.bytes = 300'000;
    pace.start = now - 3s;
    pace.waited = c.waited;
    pace.heard = now - c.silent;
    // The position is derived from what is left: with 150,000 bytes left of 2,000,000 the
    // connection stands at 1,850,000. At 100 KB/s that is 1.5 s of work, so replacing it would
    // gain little.
    EXPECT_EQ(should_shed(*ctx, pace, kSize - c.left, 0, now), c.shed);
  }
}

// Without a cap the end is the segment's end, but never before the start: a start at 1200 in a
// file of 1000 gives 1200, an empty request. With a cap it is the smaller of start plus cap and
// the segment's end, so 100 + 300 gives 400, while 900 + 300 stops at 1000. In the saturation case
// a plain sum of kMax - 5 and 100 would wrap round to 94, far before the start.
TEST(RequestEnd, EndsAtTheSegmentOrTheCap) {
  struct Case {
    const char* name;
    std::uint64_t size;
    std::uint32_t worker;
    std::uint64_t start;
    std::optional<std::uint64_t> cap;
    bool post;
    bool ftp;
    std::optional<std::uint64_t> end;
  };
  const Case cases[] = {
      {"the segment's end", 1000, 0, 0, std::nullopt, false, false, 1000},
      {"a start past the end", 1000, 0, 1200, std::nullopt, false, false, 1200},
      {"capped", 1000, 0, 100, 300, false, false, 400},
      {"a cap past the end", 1000, 0, 900, 300, false, false, 1000},
      {"a cap of 0 caps nothing", 1000, 0, 100, 0, false, false, 1000},
      {"a POST is never capped", 1000, 0, 100, 300, true, false, 1000},
      {"FTP is never capped", 1000, 0, 100, 300, false, true, 1000},
      {"no segment", 1000, 1, 0, std::nullopt, false, false, std::nullopt},
      {"the cap saturates", kMax, 0, kMax - 5, 100, false, false, kMax},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Options options;
    options.byte_cap = c.cap;
    if (c.post) options.post = std::vector<std::uint8_t>{'a'};
    planner::Planner plan(c.size, 4096);
    // Just worker 0 gets a segment, which is why the case asking for worker 1 expects no end at
    // all.
    ASSERT_TRUE(plan.assign(0, false, 0));
    auto ctx = offline(options, std::move(plan));
    if (c.ftp) ctx->ftp = std::make_shared<ftp::Site>();
    EXPECT_EQ(request_end(*ctx, c.worker, c.start), c.end);
  }
}

// Over the loopback server: the requests of one assignment and what reaches the part file.
class Receive : public ConnectionRun {
 protected:
  static constexpr std::uint64_t kSize = 300'000;

  void serve(const std::string& path = "/f") {
    jvr_test::FileResource file;
    file.body = jvr_test::Body::pattern(kSize);
    server_.on_file(path, file);
  }

  // Runs receive_all to its end on the test's runtime and waits for the result. A wait that runs
  // out is reported as Cancelled, so a hanging request fails the tests that expect another outcome
  // instead of blocking them. The two tests that expect a cancellation wait on the future
  // themselves, where a time-out stays distinguishable.
  std::expected<std::optional<std::uint64_t>, Error> receive_all_of(std::uint64_t start,
                                                                    std::uint64_t end,
                                                                    std::uint64_t overlap) {
    auto f = spawn_on(runtime_, stoppable(receive_all(std::nullopt, ctx_, ctx_->target(), start,
                                                      end, overlap, 0, false)));
    auto got = within(f);
    if (!got) return std::unexpected(Error(Error::Cancelled{}));
    return *got;
  }

  // Gives worker a segment and returns the offset it has to continue from. A refused assignment is
  // recorded as a failure but still returns 0, so callers check the offset as well.
  std::uint64_t assign(std::uint32_t id) {
    auto given =
        shared_->with_planner([id](planner::Planner& p) { return p.assign(id, false, 0); });
    EXPECT_TRUE(given);
    return given ? given->from : 0;
  }

  std::string zeros(std::uint64_t n) { return std::string(n, '\0'); }

  // The request of worker 0 ended Cancelled, and everything it accepted reached the disk
  // before it gave up.
  void expect_cancelled_keeping_accepted(
      std::future<std::expected<std::optional<std::uint64_t>, Error>>& f, std::uint64_t size) {
    auto got = within(f, 60s);
    ASSERT_TRUE(got);
    ASSERT_FALSE(*got);
    EXPECT_EQ(got->error(), Error(Error::Cancelled{}));
    // Read after the request has ended, when the counter no longer moves. Bytes counted but still
    // in a buffer would show up below as zeros in the part file.
    const std::uint64_t accepted = shared_->received();
    EXPECT_EQ(row(0).received, accepted);
    EXPECT_EQ(part_bytes(), jvr_test::pattern_bytes(0, accepted) + zeros(size - accepted));
  }
};

TEST_F(Receive, ComparesTheOverlapAndWritesOnlyWhatIsNew) {
  serve();
  struct Case {
    const char* name;
    std::optional<std::uint64_t> flipped;  // a byte of the part file that differs
    bool changed;
  };
  const Case cases[] = {
      {"identical", std::nullopt, false},
      {"one byte differs", 1000 - 30, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A segment that starts at 0, is done up to 1000 and ends at the file's end, so the assignment
    // continues at 1000.
    auto plan = planner::Planner::resume({{0, 1000, kSize}}, kSize, 4096);
    ASSERT_TRUE(plan);
    start(quick_options(), "/f", kSize, std::move(*plan));
    std::string before = jvr_test::pattern_bytes(0, 1000);
    // Byte 970 lies inside the 64 bytes from 936 to 999 that are fetched again. A difference
    // before 936 would not be seen by this comparison.
    if (c.flipped) before[*c.flipped] ^= 0x5a;
    write_part(0, before);
    ASSERT_EQ(assign(0), 1000u);
    // The server outlives the loop's cases and its count keeps growing, so the check needs the
    // difference, not the total.
    const std::size_t asked_before = server_.request_count();

    auto got = receive_all_of(1000, kSize, 64);

    // One request covers both the overlap and the new bytes: it starts at 1000 - 64 = 936 and its
    // last offset is inclusive, hence kSize - 1.
    ASSERT_EQ(server_.request_count(), asked_before + 1);
    EXPECT_EQ(server_.requests().back().headers.get("Range"),
              "bytes=936-" + std::to_string(kSize - 1));
    if (c.changed) {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error(), Error(Error::FileChanged{}));
      // On a mismatch nothing of the answer may reach the file, not even the new bytes behind the
      // overlap; otherwise the part file would mix two versions of the resource.
      EXPECT_EQ(row(0).received, 0u);
      EXPECT_EQ(part_bytes(), before + zeros(kSize - 1000));
    } else {
      ASSERT_TRUE(got) << got.error().text();
      EXPECT_EQ(*got, kSize);
      // The 64 bytes compared were not written again.
      EXPECT_EQ(row(0).received, kSize - 1000);
      EXPECT_EQ(shared_->received(), kSize - 1000);
      EXPECT_EQ(part_bytes(), jvr_test::pattern_bytes(0, kSize));
    }
  }
}

TEST_F(Receive, CutsAChunkAtTheSegmentsEndAndGivesTheRestBack) {
  serve();
  // Another connection split the segment at an offset no chunk ends on.
  constexpr std::uint64_t kSplit = 50'001;
  auto plan = planner::Planner::resume({{0, 0, kSplit}, {kSplit, kSplit, kSize}}, kSize, 4096);
  ASSERT_TRUE(plan);
  start(quick_options(), "/f", kSize, std::move(*plan));
  ASSERT_EQ(assign(0), 0u);

  auto receiving = [](std::shared_ptr<Ctx> ctx) -> asio::awaitable<std::expected<Ending, Error>> {
    // The request asks for the whole file although the segment ends at 50,001, so the body
    // delivers bytes past the split. The receiver has to take the end from the planner, not from
    // the range it asked for.
    auto asking = request(ctx, ctx->target(), 0, kSize);
    auto asked = co_await std::move(asking);
    if (!asked) co_return std::unexpected(asked.error());
    auto got = receive(std::move(*asked), ctx, 0, kSize, 0, 0, false);
    co_return co_await std::move(got);
  };
  auto f = spawn_on(runtime_, stoppable(receiving(ctx_)));
  auto got = within(f);
  ASSERT_TRUE(got);
  ASSERT_TRUE(*got) << got->error().text();
  EXPECT_EQ(**got, Ending{Ending::Finished{kSplit}});
  EXPECT_EQ(part_bytes(), jvr_test::pattern_bytes(0, kSplit) + zeros(kSize - kSplit));
  EXPECT_EQ(shared_->received(), kSplit);
  // What was not written went back to the limiter.
  EXPECT_EQ(shared_->limiter.taken(), kSplit);
}

TEST_F(Receive, CappedRequestsFetchTheSegmentPieceByPiece) {
  serve();
  constexpr std::uint64_t kCap = kSize / 3;
  Options options = quick_options();
  options.byte_cap = kCap;
  start(options, "/f", kSize);
  ASSERT_EQ(assign(0), 0u);
  // The first request ends at 100,000. receive_all gets that end and then asks for the following
  // pieces itself, so it returns 300,000, the end of the segment and not of the first piece.
  const auto end = request_end(*ctx_, 0, 0);
  ASSERT_EQ(end, kCap);

  auto got = receive_all_of(0, *end, 0);

  ASSERT_TRUE(got) << got.error().text();
  EXPECT_EQ(*got, kSize);
  const std::vector<std::string> asked = {
      "bytes=0-99999",
      "bytes=100000-199999",
      "bytes=200000-299999",
  };
  EXPECT_EQ(ranges_asked("/f"), asked);
  EXPECT_EQ(part_bytes(), jvr_test::pattern_bytes(0, kSize));
}

// Both cases receive the same plain 200 answer for a segment that ends at 150,000. While it is not
// known whether ranges work, the body is read on through the second segment to 300,000, because a
// separate request for that half might not be possible. Once ranges work, it stops at 150,000 and
// leaves the rest to others.
TEST_F(Receive, AFirstAnswerStreamsOnUntilRangesAreProven) {
  serve();
  constexpr std::uint64_t kHalf = kSize / 2;
  struct Case {
    Ranges ranges;
    std::uint64_t finished_at;
  };
  const Case cases[] = {{Ranges::NotKnown, kSize}, {Ranges::Work, kHalf}};
  for (const Case& c : cases) {
    SCOPED_TRACE("ranges " + std::to_string(static_cast<int>(c.ranges)));
    auto plan = planner::Planner::resume({{0, 0, kHalf}, {kHalf, kHalf, kSize}}, kSize, 4096);
    ASSERT_TRUE(plan);
    start(quick_options(), "/f", kSize, std::move(*plan), c.ranges);
    ASSERT_EQ(assign(0), 0u);
    auto whole = runtime_.block_on(ctx_->client->fetch(http::Request{"GET", at("/f"), {}, {}}));
    ASSERT_TRUE(whole);
    ASSERT_EQ(whole->status(), 200);

    auto f =
        spawn_on(runtime_, stoppable(receive(Body(std::move(*whole)), ctx_, 0, kHalf, 0, 0, true)));
    auto got = within(f);
    ASSERT_TRUE(got);
    ASSERT_TRUE(*got) << got->error().text();
    EXPECT_EQ(**got, Ending{Ending::Finished{c.finished_at}});
    EXPECT_EQ(part_bytes(),
              jvr_test::pattern_bytes(0, c.finished_at) + zeros(kSize - c.finished_at));
  }
}

TEST_F(Receive, CancellingALimitedRequestKeepsWhatWasAccepted) {
  serve();
  start(quick_options(), "/f", kSize);
  // 300 KB at 10 KB/s: the request spends its time waiting for the limiter.
  shared_->limiter.set(10'000);
  ASSERT_EQ(assign(0), 0u);
  auto f = spawn_on(
      runtime_, stoppable(receive_all(std::nullopt, ctx_, ctx_->target(), 0, kSize, 0, 0, false)));
  // The stop must arrive while the body is being received; an earlier one would test a cancelled
  // request before its first byte.
  ASSERT_TRUE(testing::eventually([&] { return row(0).status.is<ConnStatus::Receiving>(); }));
  std::this_thread::sleep_for(100ms);
  run_stop_.request_stop();

  expect_cancelled_keeping_accepted(f, kSize);
}

// A stop reaches the request wherever it waits: in a read with nothing pending, or behind the
// limiter while the transfer is paused with the writer's buffers full. What was accepted is on
// disk either way.
TEST_F(Receive, AStopEndsTheRequestWhereverItWaits) {
  constexpr std::uint64_t kBig = 8 * 1024 * 1024;
  struct Case {
    const char* name;
    std::optional<std::uint64_t> stall_after;
    std::uint64_t limit;  // bytes per second of the run's limiter; 0: none
  };
  const Case cases[] = {
      {"a read of a stalled body", 256 * 1024, 0},
      {"a limiter wait of a paused transfer", std::nullopt, 100'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    jvr_test::FileResource file;
    file.body = jvr_test::Body::pattern(kBig);
    // The handler holds its own copies of the resource and the case, because the server may call
    // it after this iteration's variables are gone.
    server_.on("/big", [file, c](const jvr_test::HttpRequest& r) {
      jvr_test::HttpResponse answer = jvr_test::file_response(file, r);
      answer.delivery.stall_after = c.stall_after;
      return answer;
    });
    // A stop source cannot be reset once a stop was requested, so each case needs a new one, and
    // it has to be in place before the run starts.
    run_stop_ = std::stop_source();
    Options options = quick_options();
    // A stop missed by the read would end it only at the read time-out, past the test's wait.
    options.read_timeout = 120s;
    start(options, "/big", kBig);
    shared_->limiter.set(c.limit);
    ASSERT_EQ(assign(0), 0u);
    auto f = spawn_on(
        runtime_, stoppable(receive_all(std::nullopt, ctx_, ctx_->target(), 0, kBig, 0, 0, false)));
    // In the stalled case the stop waits until the 262,144 bytes sent before the stall are
    // counted, so the next read has nothing pending. In the limited case one byte is enough: 8 MiB
    // at 100,000 bytes per second would take about 84 s, longer than the 60 s the check waits, so
    // a missed stop fails the test.
    const std::uint64_t before_stop = c.stall_after.value_or(1);
    ASSERT_TRUE(testing::eventually([&] { return shared_->received() >= before_stop; }));
    run_stop_.request_stop();

    expect_cancelled_keeping_accepted(f, kBig);
  }
}

TEST_F(Receive, ABodyThatEndsShortIsAShortBody) {
  jvr_test::FileResource file;
  file.body = jvr_test::Body::pattern(kSize);
  server_.on("/f", [file](const jvr_test::HttpRequest& r) {
    jvr_test::HttpResponse answer = jvr_test::file_response(file, r);
    // Cleanly framed, 10 bytes short of the range it states.
    answer.body = answer.body.slice(0, kSize - 10);
    return answer;
  });
  start(quick_options(), "/f", kSize);
  ASSERT_EQ(assign(0), 0u);

  auto got = receive_all_of(0, kSize, 0);

  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(), Error(Error::ShortBody{}));
  // The 299,990 bytes that did arrive stay counted despite the error, so a later attempt has to
  // fetch just the last 10.
  EXPECT_EQ(row(0).received, kSize - 10);
}

}  // namespace
}  // namespace jvr_engine::download
