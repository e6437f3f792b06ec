/*
 * Runs single connections of a download against a local HTTP server and checks what they ask for,
 * retry, learn and write. A test sets up the server's answers, calls start() to build the shared
 * context, spawns one worker per connection id and waits for their results. Afterwards it compares
 * the part file with the known pattern and reads the planner, the connection rows, the event log
 * and the ranges the server was asked for. Back-off tests run on a fake clock, so long waits cost
 * no real time.
 */
#include "download/transfer/worker.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "connection_run.hpp"
#include "download/retry_wait.hpp"
#include "fakes/fake_clock.hpp"
#include "jvr_engine/hosts/host_limits.hpp"
#include "jvr_engine/planner/planner.hpp"

namespace jvr_engine::download {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using jvr_test::FileResource;
using jvr_test::HttpRequest;
using jvr_test::HttpResponse;
using testing::ConnectionRun;
using testing::eventually;
using testing::within;

using Done = std::expected<void, Error>;

// Connection ids count from 0, while the event texts and traces count from 1: id 0 is "Connection
// 1".
class Worker : public ConnectionRun {
 protected:
  static constexpr std::uint64_t kSize = 300'000;

  static FileResource file(std::uint64_t size = kSize) {
    FileResource f;
    f.body = jvr_test::Body::pattern(size);
    return f;
  }

  // Spawns all workers before waiting for the first, so that they really share the file. An empty
  // entry means that the worker did not finish in time, an entry with an error that it finished
  // and failed; callers check the two in that order.
  std::vector<std::optional<Done>> run_all(std::uint32_t count) {
    std::vector<std::future<Done>> running;
    for (std::uint32_t id = 0; id < count; ++id)
      running.push_back(spawn_worker(id));
    std::vector<std::optional<Done>> out;
    for (auto& f : running)
      out.push_back(within(f));
    return out;
  }

  std::size_t count_events(const std::string& text) {
    const auto all = events();
    return static_cast<std::size_t>(std::count(all.begin(), all.end(), text));
  }
  // Matches only the ending, so a retry counts whatever error led to it.
  std::size_t retrying_events() {
    const auto all = events();
    return static_cast<std::size_t>(std::count_if(
        all.begin(), all.end(), [](const std::string& e) { return e.ends_with("; retrying"); }));
  }

  // The first answer of a run: the whole file, its body unread.
  std::optional<Body> first_answer(const std::string& path) {
    auto whole = runtime_.block_on(ctx_->client->fetch(http::Request{"GET", at(path), {}, {}}));
    if (!whole || whole->status() != 200) {
      ADD_FAILURE() << "no first answer";
      return std::nullopt;
    }
    // The body is still unread here, so a worker given it streams the bytes of this very request
    // and sends none of its own for them.
    return Body(std::move(*whole));
  }

  // Gives the connection its segment before its worker starts, as an answer already under way
  // belongs to a segment from the beginning.
  void assign_by_hand(std::uint32_t id) {
    auto given =
        shared_->with_planner([id](planner::Planner& p) { return p.assign(id, false, 0); });
    ASSERT_TRUE(given);
  }
};

TEST_F(Worker, FourConnectionsFetchTheWholeFile) {
  constexpr std::uint64_t kBig = 2'097'152;
  FileResource f = file(kBig);
  // One stream alone would need half a second for 2,097,152 bytes at this rate, which leaves the
  // other three connections time to join in.
  f.delivery.bytes_per_second = 4'194'304;
  server_.on_file("/f", f);
  start(quick_options(), "/f", kBig);

  for (const auto& done : run_all(4)) {
    ASSERT_TRUE(done);
    EXPECT_TRUE(*done) << done->error().text();
  }
  EXPECT_EQ(part_bytes(), jvr_test::pattern_bytes(0, kBig));
  EXPECT_TRUE(shared_->with_planner([](planner::Planner& p) { return p.is_complete(); }));
  // Every connection wrote its share, and no byte was written twice.
  std::uint64_t written = 0;
  for (std::uint32_t id = 0; id < 4; ++id) {
    SCOPED_TRACE("connection " + std::to_string(id + 1));
    const ConnView view = row(id);
    EXPECT_EQ(view.status, ConnStatus{ConnStatus::Done{}});
    EXPECT_GT(view.received, 0u);
    written += view.received;
  }
  // The sum catches bytes fetched twice, which the comparison of the part file cannot see, as a
  // second copy would land on the first.
  EXPECT_EQ(written, kBig);
}

TEST_F(Worker, RetriesAShortBodyFromWhereItStopped) {
  const FileResource f = file();
  auto calls = std::make_shared<std::atomic<int>>(0);
  server_.on("/f", [f, calls](const HttpRequest& r) {
    HttpResponse answer = jvr_test::file_response(f, r);
    // Only the first answer is cut: it carries 299,990 of the 300,000 bytes it promised.
    if (calls->fetch_add(1) == 0) answer.body = answer.body.slice(0, kSize - 10);
    return answer;
  });
  start(quick_options(), "/f", kSize);

  auto done = run_all(1);
  ASSERT_TRUE(done[0]);
  ASSERT_TRUE(*done[0]) << done[0]->error().text();
  EXPECT_EQ(count_events("Connection 1: " + Error(Error::ShortBody{}).text() + "; retrying"), 1u);
  // The second request starts 64 bytes before the end of what is on disk, to compare them.
  const std::vector<std::string> asked = {"bytes=0-299999", "bytes=299926-299999"};
  // 299,990 bytes are on disk after the first answer, and 299,990 - 64 = 299,926.
  EXPECT_EQ(ranges_asked("/f"), asked);
  EXPECT_EQ(part_bytes(), jvr_test::pattern_bytes(0, kSize));
}

TEST_F(Worker, BacksOffBetweenFailuresAndGivesUpAfterTheRetries) {
  auto clock = std::make_shared<fakes::FakeClock>();
  auto lock = std::make_shared<std::mutex>();
  auto times = std::make_shared<std::vector<Clock::time_point>>();
  // Records the fake time of each request. That time stands still unless the test moves it, so the
  // gaps between requests are exactly the waits.
  server_.on("/f", [lock, times, clock](const HttpRequest&) {
    std::lock_guard guard(*lock);
    times->push_back(clock->now());
    return HttpResponse::text(500, "no");
  });
  Options options = quick_options();
  options.retries = 5;
  options.retry_base = 20ms;
  options.clock = clock;
  start(options, "/f", kSize);

  auto running = spawn_worker(0);
  // Each wait ends only when the time is moved on.
  for (int wait = 0; wait < 4; ++wait) {
    // The worker has to be asleep before the clock moves; otherwise the step could come too early
    // and the next sleep would never end. Four rounds are enough for five retries, because the
    // first one does not sleep.
    ASSERT_TRUE(clock->await_sleepers(1, 30s));
    ASSERT_TRUE(clock->advance_to_next());
  }
  auto done = within(running);
  ASSERT_TRUE(done);
  const Error failure = Error::Status{500};
  ASSERT_FALSE(*done);
  EXPECT_EQ(done->error(), failure);
  EXPECT_EQ(row(0).status, ConnStatus{ConnStatus::Failed{failure}});
  EXPECT_EQ(count_events("Connection 1: " + failure.text() + "; retrying"), 5u);
  std::lock_guard guard(*lock);
  // The first attempt and five retries.
  ASSERT_EQ(times->size(), 6u);
  // Attempts 2 to 5 wait 20, 40, 80 and 160 ms; the first retry goes at once.
  EXPECT_EQ((*times)[1], (*times)[0]);
  for (std::size_t attempt = 2; attempt <= 5; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    // The base doubles each time: attempt 2 gives 20 ms * 1, attempt 5 gives 20 ms * 8 = 160 ms.
    EXPECT_EQ((*times)[attempt] - (*times)[attempt - 1], 20ms * (1 << (attempt - 2)));
  }
}

TEST_F(Worker, BytesBetweenFailuresStartTheCountAgain) {
  const FileResource f = file();
  auto calls = std::make_shared<std::atomic<int>>(0);
  server_.on("/f", [f, calls](const HttpRequest& r) {
    const int call = calls->fetch_add(1);
    if (call >= 2) return HttpResponse::text(500, "no");
    HttpResponse answer = jvr_test::file_response(f, r);
    // The first two answers break off after 100,000 bytes, so each of them still moves the segment
    // forward.
    answer.delivery.cut_after = 100'000;
    return answer;
  });
  Options options = quick_options();
  // With one retry, two failures in a row are the end. If progress did not reset the count, the
  // second broken answer would already be the last and the server would see two calls instead of
  // three.
  options.retries = 1;
  start(options, "/f", kSize);

  auto done = run_all(1);
  ASSERT_TRUE(done[0]);
  ASSERT_FALSE(*done[0]);
  EXPECT_EQ(done[0]->error(), Error(Error::Status{500}));
  // Two broken answers, each with progress, are one attempt each; the 500 without progress is
  // the second in a row.
  EXPECT_EQ(calls->load(), 3);
  EXPECT_EQ(retrying_events(), 2u);
}

TEST_F(Worker, WaitsWhatABusyServerAsksAtMostFiveMinutesAndStopsWhenCancelled) {
  HttpResponse busy = HttpResponse::text(503, "busy");
  busy.headers.set("Retry-After", "600");
  server_.on("/f", busy);
  auto clock = std::make_shared<fakes::FakeClock>();
  Options options = quick_options();
  options.clock = clock;
  start(options, "/f", kSize);

  auto running = spawn_worker(0);
  ASSERT_TRUE(eventually([&] { return row(0).status.is<ConnStatus::Retrying>(); }));
  const Error throttled = Error::Throttled{503, std::chrono::milliseconds(600'000)};
  // The row keeps the 600 seconds the server asked for; only the wait itself is cut to 300.
  EXPECT_EQ(row(0).status, ConnStatus{ConnStatus::Retrying{throttled}});
  EXPECT_EQ(retry_wait(ctx_->options, 1, throttled), std::chrono::milliseconds(300'000));
  ASSERT_TRUE(clock->await_sleepers(1, 30s));
  EXPECT_EQ(clock->waits(), std::vector<rt::Clock::duration>{300s});

  // The fake clock is never moved on, so nothing but this stop can end the wait. The single
  // request counted below shows that no further attempt went out.
  run_stop_.request_stop();
  auto done = within(running, 30s);
  ASSERT_TRUE(done);
  ASSERT_FALSE(*done);
  EXPECT_EQ(done->error(), Error(Error::Cancelled{}));
  EXPECT_EQ(server_.request_count(), 1u);
}

TEST_F(Worker, ADeadAddressIsRefreshedOnceForEveryConnection) {
  // The address the run was given now leads to /b; the one it ended at is gone.
  server_.on("/start", HttpResponse::redirect(302, "/b"));
  server_.on_file("/b", file());
  struct Gate {
    std::mutex lock;
    std::condition_variable both;
    int asked = 0;
  };
  auto gate = std::make_shared<Gate>();
  server_.on("/a", [gate](const HttpRequest&) {
    // Both connections fail with the old address before either refreshes it.
    std::unique_lock guard(gate->lock);
    gate->asked += 1;
    gate->both.notify_all();
    // The time limit lets the handler answer even if the second connection never arrives, so a
    // failure shows up in the checks below instead of blocking the server.
    gate->both.wait_for(guard, 30s, [&] { return gate->asked >= 2; });
    return HttpResponse::text(404, "gone");
  });
  start(quick_options(), "/a", kSize);
  // Set before any worker starts: the workers take the refresh address from the shared context.
  ctx_->origin = Origin{at("/start"), http::Headers()};

  for (const auto& done : run_all(2)) {
    ASSERT_TRUE(done);
    EXPECT_TRUE(*done) << done->error().text();
  }
  // A single one-byte request finds the new address for both connections.
  EXPECT_EQ(ranges_asked("/start"), std::vector<std::string>{"bytes=0-0"});
  EXPECT_EQ(ranges_asked("/a").size(), 2u);
  EXPECT_EQ(count_events("The address stopped working; the original address now leads to "
                         "127.0.0.1"),
            1u);
  // Neither connection counted the dead address as a failed attempt.
  EXPECT_EQ(retrying_events(), 0u);
  const Target target = ctx_->target();
  EXPECT_EQ(target.url, at("/b"));
  // The generation goes from 0 to 1 once; a second refresh would have made it 2.
  EXPECT_EQ(target.generation, 1u);
  EXPECT_EQ(part_bytes(), jvr_test::pattern_bytes(0, kSize));
}

// Credentials of the requested address never follow a refresh to another host.
TEST_F(Worker, ARefreshedAddressOnAnotherHostGetsNoCredentials) {
  const std::string elsewhere = "http://localhost:" + std::to_string(server_.port()) + "/b";
  server_.on("/start", HttpResponse::redirect(302, elsewhere));
  server_.on_file("/b", file());
  server_.on("/a", HttpResponse::text(404, "gone"));
  start(quick_options(), "/a", kSize);
  http::Headers secret;
  secret.set("Cookie", "session=1");
  secret.set("Authorization", "Bearer t");
  ctx_->origin = Origin{at("/start"), secret};

  for (const auto& done : run_all(1)) {
    ASSERT_TRUE(done);
    EXPECT_TRUE(*done) << done->error().text();
  }
  const Target target = ctx_->target();
  EXPECT_EQ(target.url.host(), "localhost");
  EXPECT_FALSE(target.headers.contains("Cookie"));
  EXPECT_FALSE(target.headers.contains("Authorization"));
  // Checks what really went over the wire, besides the headers stored in the target.
  for (const HttpRequest& r : server_.requests()) {
    if (r.path() != "/b") continue;
    EXPECT_FALSE(r.headers.get("Cookie")) << r.target;
    EXPECT_FALSE(r.headers.get("Authorization")) << r.target;
  }
  EXPECT_EQ(part_bytes(), jvr_test::pattern_bytes(0, kSize));
}

TEST_F(Worker, AFruitlessRefreshIsNotTriedAgainSoon) {
  // The original address leads straight back to the dead one, so the refresh succeeds as a request
  // but gains nothing.
  server_.on("/start", HttpResponse::redirect(302, "/a"));
  server_.on("/a", HttpResponse::text(404, "gone"));
  start(quick_options(), "/a", kSize);
  ctx_->origin = Origin{at("/start"), http::Headers()};

  // One after the other, so the second connection meets the outcome the first one left behind in
  // the shared context.
  for (std::uint32_t id = 0; id < 2; ++id) {
    SCOPED_TRACE("connection " + std::to_string(id + 1));
    auto running = spawn_worker(id);
    auto done = within(running);
    ASSERT_TRUE(done);
    ASSERT_FALSE(*done);
    EXPECT_EQ(done->error(), Error(Error::LinkExpired{}));
    EXPECT_EQ(row(id).status, ConnStatus{ConnStatus::Failed{Error::LinkExpired{}}});
  }
  // Only the first connection asked the original address.
  EXPECT_EQ(ranges_asked("/start").size(), 1u);
}

TEST_F(Worker, AServerWithoutRangesLeavesTheFileToTheFirstConnection) {
  FileResource f = file();
  f.accept_ranges = false;
  // Slow enough that the others ask while the first answer still streams.
  f.delivery.bytes_per_second = 300'000;
  server_.on_file("/f", f);
  start(quick_options(), "/f", kSize, std::nullopt, Ranges::NotKnown);
  // The answer fetched next starts at byte 0, so connection 0 must own the segment there before
  // its worker receives the body.
  assign_by_hand(0);
  std::optional<Body> first = first_answer("/f");
  ASSERT_TRUE(first);

  std::vector<std::future<Done>> running;
  running.push_back(spawn_worker(0, std::move(first)));
  for (std::uint32_t id = 1; id < 4; ++id)
    running.push_back(spawn_worker(id));
  for (auto& f : running) {
    auto done = within(f);
    ASSERT_TRUE(done);
    EXPECT_TRUE(*done) << done->error().text();
  }
  EXPECT_EQ(ctx_->ranges.load(), Ranges::Refused);
  EXPECT_EQ(part_bytes(), jvr_test::pattern_bytes(0, kSize));
  // Whatever the other connections had split off has gone back into one segment that ends at the
  // file's end. The largest possible minimum piece keeps the planner from splitting it again.
  shared_->with_planner([](planner::Planner& p) {
    ASSERT_EQ(p.segments().size(), 1u);
    EXPECT_EQ(p.segments()[0].end, kSize);
    EXPECT_EQ(p.min_piece(), std::numeric_limits<std::uint64_t>::max());
  });
  // Connections with nothing left to fetch end as done, not as failed.
  for (std::uint32_t id = 1; id < 4; ++id)
    EXPECT_EQ(row(id).status, ConnStatus{ConnStatus::Done{}});
}

TEST_F(Worker, AFirstAnswerThatNoLongerFitsIsDroppedAndTheSegmentAskedWithARange) {
  server_.on_file("/f", file());
  // A resumed plan: one segment from 0 to 300,000 whose first 1,000 bytes are done. The body of a
  // whole-file answer starts at 0 and no longer matches it.
  auto plan = planner::Planner::resume({{0, 1000, kSize}}, kSize, 4096);
  ASSERT_TRUE(plan);
  start(quick_options(), "/f", kSize, std::move(*plan));
  // The bytes must really be in the part file, since the ranged request repeats the last 64 of
  // them for comparison.
  write_part(0, jvr_test::pattern_bytes(0, 1000));
  std::optional<Body> first = first_answer("/f");
  ASSERT_TRUE(first);

  auto running = spawn_worker(0, std::move(first));
  auto done = within(running);
  ASSERT_TRUE(done);
  ASSERT_TRUE(*done) << done->error().text();
  const Error bad = Error::BadRange{"probe segment no longer starts at 0"};
  EXPECT_EQ(count_events("Connection 1: " + bad.text() + "; retrying"), 1u);
  // The empty entry is the first answer, asked for without a range. The second starts at 1,000 -
  // 64 = 936.
  EXPECT_EQ(ranges_asked("/f"), (std::vector<std::string>{"", "bytes=936-299999"}));
  EXPECT_EQ(part_bytes(), jvr_test::pattern_bytes(0, kSize));
}

TEST_F(Worker, LearnsHowManyConnectionsAHostAllows) {
  // Two connections at a time; a third is turned away twice before it would get through.
  const FileResource f = file(600'000);
  auto calls = std::make_shared<std::atomic<int>>(0);
  server_.on("/f", [f, calls](const HttpRequest& r) {
    const int call = calls->fetch_add(1);
    // Calls are counted from 0 in order of arrival, so 2 and 3 are the third connection's two
    // attempts, provided it starts only after the other two have their answers.
    if (call == 2 || call == 3) return HttpResponse::text(503, "busy");
    HttpResponse answer = jvr_test::file_response(f, r);
    // Slow enough that the two are still receiving while the third is turned away, however
    // late a busy machine lets it ask again.
    if (call < 2) answer.delivery.bytes_per_second = 60'000;
    return answer;
  });
  Options options = quick_options();
  options.host_limits = std::make_shared<hosts::HostLimits>();
  auto limits = options.host_limits;
  start(options, "/f", 600'000);

  auto first = spawn_worker(0);
  auto second = spawn_worker(1);
  // Without this wait the third connection could arrive early and take one of the two slow
  // answers.
  ASSERT_TRUE(eventually([&] {
    return shared_->with_planner([](planner::Planner& p) { return p.receiving_workers(); }) == 2;
  }));
  auto third = spawn_worker(2);

  auto stepped_aside = within(third);
  ASSERT_TRUE(stepped_aside);
  // Stepping aside is a success for the worker: the segments it leaves are fetched by the other
  // two, and its row shows the learned limit.
  EXPECT_TRUE(*stepped_aside) << stepped_aside->error().text();
  EXPECT_EQ(row(2).status, (ConnStatus{ConnStatus::Limited{2, "127.0.0.1"}}));
  EXPECT_EQ(count_events("Connection 3: 127.0.0.1 allows 2 connection(s) (learned)"), 1u);
  // The limit is kept in the shared object under the host's name, outside this run.
  EXPECT_EQ(limits->cap("127.0.0.1"), 2u);
  for (auto* running : {&first, &second}) {
    auto done = within(*running);
    ASSERT_TRUE(done);
    EXPECT_TRUE(*done) << done->error().text();
  }
  EXPECT_EQ(part_bytes(), jvr_test::pattern_bytes(0, 600'000));
}

}  // namespace
}  // namespace jvr_engine::download
