#include "download/transfer/segmented.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ctx_fixture.hpp"
#include "download/cancellable.hpp"
#include "download/transfer/ctx.hpp"
#include "fakes/fake_clock.hpp"
#include "fakes/faulty_file.hpp"
#include "jvr_engine/download/shared.hpp"
#include "jvr_engine/hosts/host_limits.hpp"
#include "jvr_engine/planner/planner.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_engine/slowdisk/slowdisk.hpp"
#include "jvr_engine/state/resume_state.hpp"
#include "jvr_engine/unlock/unlocker.hpp"
#include "jvr_platform/process.hpp"
#include "jvr_test/child.hpp"
#include "jvr_test/http_server.hpp"
#include "jvr_test/nginx.hpp"
#include "jvr_test/ports.hpp"
#include "jvr_test/temp_dir.hpp"
#include "sizes.hpp"

namespace jvr_engine::download {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Result = std::expected<void, Error>;
using jvr_test::FileResource;
using jvr_test::HttpRequest;
using jvr_test::HttpResponse;

Options quick_options(std::uint32_t connections) {
  Options o;
  o.user_agent = "jvr-test";
  o.auto_agent = false;
  o.connect_timeout = 5s;
  o.read_timeout = 10s;
  o.retry_base = 10ms;
  o.save_every = 100ms;
  o.connection_count = connections;
  return o;
}

// One segmented transfer of `address` into `dir`: a pre-sized part file, one free segment over
// the file, range requests known to work unless `ranges` says otherwise.
struct Transfer {
  Transfer(rt::Runtime& runtime, const std::filesystem::path& dir, Options options,
           url::Url address, std::uint64_t size, Ranges ranges = Ranges::Work,
           bool posted_whole = false)
      : runtime_(runtime), dest(dir / "file.bin"), part(dir / "file.bin.jvr.part") {
    shared = std::make_shared<Shared>(address);
    shared->set_planner(planner::Planner(size, options.min_piece));
    shared->downloading(dest, size, ranges == Ranges::Work);
    ctx = testing::client_ctx(runtime, std::move(options), address, testing::sized_part(part, size),
                              shared, size, ranges);
    if (ctx) ctx->posted_whole = posted_whole;
    state.url = address;
    state.final_url = address;
    state.dest = dest;
    state.size = size;
  }
  ~Transfer() { stop.request_stop(); }

  // The driver's result; a run still going after the limit is a failure, and is cancelled.
  Result go(std::chrono::seconds limit = 60s, std::optional<Body> first = std::nullopt) {
    std::future<Result> result = testing::spawn_on(
        runtime_, until_stopped(stop.get_token(), segmented(std::move(first), state, ctx)));
    if (result.wait_for(limit) != std::future_status::ready) {
      ADD_FAILURE() << "the transfer is still running";
      stop.request_stop();
    }
    return result.get();
  }

  std::filesystem::path state_file() const { return state::state_path(dest); }
  std::vector<ConnView> rows() const { return shared->snapshot().conns; }
  std::vector<std::string> events() const {
    std::vector<std::string> out;
    for (const Event& e : shared->snapshot().events)
      out.push_back(e.text);
    return out;
  }
  bool has_event(const std::string& text) const {
    for (const std::string& e : events()) {
      if (e == text) return true;
    }
    return false;
  }

  rt::Runtime& runtime_;
  std::filesystem::path dest;
  std::filesystem::path part;
  std::stop_source stop;
  std::shared_ptr<Shared> shared;
  std::shared_ptr<Ctx> ctx;
  state::ResumeState state;
};

// Whether the bytes [from, to) of the part file are the pattern's.
bool holds_pattern(const std::filesystem::path& part, std::uint64_t from, std::uint64_t to) {
  std::ifstream in(part, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(from));
  std::string chunk;
  for (std::uint64_t at = from; at < to;) {
    const std::uint64_t n = std::min<std::uint64_t>(to - at, 4 * kMiB);
    chunk.resize(n);
    if (!in.read(chunk.data(), static_cast<std::streamsize>(n))) return false;
    if (chunk != jvr_test::pattern_bytes(at, n)) return false;
    at += n;
  }
  return true;
}

std::string env_or(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : fallback;
}

// --- The child process: one transfer driven by environment variables ---------------------

constexpr const char* kChildUrl = "JVR_SEGMENTED_CHILD_URL";

// Run only by the tests below, in a process of its own that they kill or confine.
TEST(SegmentedChild, DISABLED_Transfer) {
  const std::string address = env_or(kChildUrl, "");
  if (address.empty()) GTEST_SKIP() << "run by the segmented tests only";
  const std::filesystem::path dir = env_or("JVR_SEGMENTED_CHILD_DIR", "");
  const std::uint64_t size = std::stoull(env_or("JVR_SEGMENTED_CHILD_SIZE", "0"));
  const std::uint64_t rate = std::stoull(env_or("JVR_SEGMENTED_CHILD_RATE", "0"));
  const auto connections =
      static_cast<std::uint32_t>(std::stoul(env_or("JVR_SEGMENTED_CHILD_CONNECTIONS", "4")));
  rt::Runtime runtime(4);
  Transfer run(runtime, dir, quick_options(connections), *url::Url::parse(address), size);
  if (rate > 0) run.shared->limiter.set(rate);
  std::cout << "STARTED" << std::endl;
  const Clock::time_point began = Clock::now();
  Result done = run.go(120s);
  std::cout << "RESULT " << (done ? std::string("ok") : done.error().text()) << std::endl;
  std::cout << "TOOK " << (Clock::now() - began) / 1ms << std::endl;
  // The client finishes dropping cancelled transfers on the runtime after the run returned.
  std::this_thread::sleep_for(200ms);
}

std::vector<std::string> child_args() {
  return {"--gtest_also_run_disabled_tests", "--gtest_filter=SegmentedChild.DISABLED_Transfer"};
}

// --- nginx ---------------------------------------------------------------------------------

class SegmentedNginx : public ::testing::Test {
 protected:
  static constexpr std::uint64_t kBig = 200 * kMiB;
  static constexpr std::uint64_t kSmall = 24 * kMiB;

  // The pattern file, written once for all the tests of the run.
  static void SetUpTestSuite() {
    if (!jvr_test::Nginx::installed()) return;
    files_ = new jvr_test::TempDir();
    jvr_test::write_pattern_file(*files_ / "big.bin", kBig);
    jvr_test::write_pattern_file(*files_ / "small.bin", kSmall);
  }
  static void TearDownTestSuite() {
    delete files_;
    files_ = nullptr;
  }

  void SetUp() override {
    if (files_ == nullptr) GTEST_SKIP() << jvr_test::Nginx::kProgram << " is not installed";
  }

  static jvr_test::TempDir* files_;
  rt::Runtime runtime_{4};
  jvr_test::TempDir dir_;
};

jvr_test::TempDir* SegmentedNginx::files_ = nullptr;

// Into the usual temporary folder and into tmpfs, where the part file's pages are made ahead of
// its writes.
TEST_F(SegmentedNginx, EightConnectionsFetchABigFileByteForByte) {
  jvr_test::Nginx nginx({.root = files_->path()});
  ASSERT_TRUE(nginx.up()) << nginx.errors();
  std::unique_ptr<jvr_test::TempDir> in_memory;
  // A container's /dev/shm may be too small for the file: the pass is then left out.
  std::error_code no_room;
  if (std::filesystem::is_directory("/dev/shm") &&
      std::filesystem::space("/dev/shm", no_room).available >= 2 * kBig && !no_room) {
    jvr_test::ScopedEnv tmpfs("TMPDIR", "/dev/shm");
    in_memory = std::make_unique<jvr_test::TempDir>();
  }
  for (const jvr_test::TempDir* folder : {&dir_, in_memory.get()}) {
    if (folder == nullptr) continue;
    SCOPED_TRACE(folder->path().string());
    const std::size_t logged = nginx.log().size();
    Transfer run(runtime_, folder->path(), quick_options(8),
                 *url::Url::parse(nginx.url("/big.bin")), kBig);

    Result done = run.go(120s);
    ASSERT_TRUE(done) << done.error().text();
    EXPECT_TRUE(holds_pattern(run.part, 0, kBig));
    std::set<std::string> ranges;
    const std::vector<std::string> lines = nginx.log();
    for (std::size_t i = logged; i < lines.size(); ++i) {
      if (lines[i].starts_with("206 ")) ranges.insert(lines[i]);
    }
    EXPECT_GE(ranges.size(), 8u);
    // The last save records the whole file.
    auto saved = state::ResumeState::load(run.state_file());
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(saved->downloaded(), kBig);
  }
}

// Past 32 connections the buffers go round in turns. A connection waiting for one is not
// silent: behind a disk slow enough that the waits pass the read time-out, none is given up.
TEST_F(SegmentedNginx, SixtyFourConnectionsTakeTheBuffersInTurnsByteForByte) {
  jvr_test::Nginx nginx({.root = files_->path()});
  ASSERT_TRUE(nginx.up()) << nginx.errors();
  struct Case {
    const char* name;
    std::uint64_t size;
    std::uint64_t disk_rate;  // 0: the real disk alone
  };
  const Case cases[] = {{"the disk", kBig, 0}, {"a disk of 8 MiB/s", kSmall, 8 * kMiB}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    jvr_test::TempDir folder;
    Options options = quick_options(64);
    if (c.disk_rate != 0) {
      options.slow_disk = std::make_shared<slowdisk::SlowDisk>(c.disk_rate, kMiB, 0ms);
      options.read_timeout = 1s;
    }
    const std::string name = c.size == kBig ? "/big.bin" : "/small.bin";
    Transfer run(runtime_, folder.path(), options, *url::Url::parse(nginx.url(name)), c.size);
    ASSERT_TRUE(run.ctx->blocks->bounded());
    Result done = run.go(120s);
    ASSERT_TRUE(done) << done.error().text();
    EXPECT_TRUE(holds_pattern(run.part, 0, c.size));
    EXPECT_GT(run.rows().size(), 32u);
    for (const std::string& event : run.events())
      EXPECT_FALSE(event.ends_with("retrying")) << event;
  }
}

TEST_F(SegmentedNginx, LearnsHowManyConnectionsAHostAllows) {
  constexpr std::uint64_t kSize = kSmall;
  jvr_test::Nginx nginx(
      {.root = files_->path(),
       .http_extra = "limit_conn_zone $binary_remote_addr zone=per:1m;",
       .server_extra = "limit_conn per 2; limit_conn_status 503; limit_rate 4m;"});
  ASSERT_TRUE(nginx.up()) << nginx.errors();
  auto limits = std::make_shared<hosts::HostLimits>();
  Options options = quick_options(8);
  options.host_limits = limits;
  const url::Url address = *url::Url::parse(nginx.url("/small.bin"));

  {
    jvr_test::TempDir first;
    Transfer run(runtime_, first.path(), options, address, kSize);
    Result done = run.go(120s);
    ASSERT_TRUE(done) << done.error().text();
    EXPECT_TRUE(holds_pattern(run.part, 0, kSize));
    bool stepped_aside = false;
    for (const ConnView& row : run.rows())
      stepped_aside = stepped_aside || row.status.is<ConnStatus::Limited>();
    EXPECT_TRUE(stepped_aside);
  }
  EXPECT_EQ(limits->cap("127.0.0.1"), 2u);

  // The next download from that host starts no more connections than it allows.
  Transfer run(runtime_, dir_.path(), options, address, kSize);
  Result done = run.go(120s);
  ASSERT_TRUE(done) << done.error().text();
  EXPECT_TRUE(holds_pattern(run.part, 0, kSize));
  EXPECT_TRUE(run.has_event("127.0.0.1 allows 2 connection(s) (learned)"));
  EXPECT_EQ(run.rows().size(), 2u);
}

// --- The loopback test server ----------------------------------------------------------------

// The runtime's shapes: threads sharing one context, as the window's program runs it, and one
// thread with lanes that the connections spread over, as the command line runs it.
struct Shape {
  unsigned threads;
  unsigned blocking;
  unsigned lanes;
};

class Segmented : public ::testing::TestWithParam<Shape> {
 protected:
  url::Url at(const std::string& path) { return *url::Url::parse(server_.url(path)); }

  static FileResource pattern(std::uint64_t size) {
    FileResource f;
    f.body = jvr_test::Body::pattern(size);
    return f;
  }

  rt::Runtime runtime_{GetParam().threads, GetParam().blocking, GetParam().lanes};
  jvr_test::HttpServer server_;
  jvr_test::TempDir dir_;
};

INSTANTIATE_TEST_SUITE_P(Runtimes, Segmented, ::testing::Values(Shape{4, 4, 0}, Shape{1, 2, 3}),
                         [](const ::testing::TestParamInfo<Shape>& info) {
                           return info.param.lanes == 0 ? std::string("SharedThreads")
                                                        : std::string("Lanes");
                         });

TEST_P(Segmented, StartsNoMoreWorkersThanTheFileAndTheOptionsAllow) {
  struct Case {
    std::uint64_t size;
    std::uint32_t connections;
    std::size_t workers;
  };
  const Case cases[] = {
      {100 * 1024, 8, 2}, {65'536, 8, 1}, {65'537, 8, 2}, {10 * kMiB, 0, 1}, {10 * kMiB, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " bytes, " + std::to_string(c.connections));
    server_.on_file("/f", pattern(c.size));
    jvr_test::TempDir dir;
    Transfer run(runtime_, dir.path(), quick_options(c.connections), at("/f"), c.size);
    Result done = run.go();
    ASSERT_TRUE(done) << done.error().text();
    EXPECT_EQ(run.rows().size(), c.workers);
    EXPECT_TRUE(holds_pattern(run.part, 0, c.size));
  }
}

TEST_P(Segmented, TheFirstAnswerFeedsTheFirstConnection) {
  constexpr std::uint64_t kSize = 2 * kMiB;
  FileResource file = pattern(kSize);
  file.delivery.bytes_per_second = 4 * kMiB;
  server_.on_file("/f", file);
  Transfer run(runtime_, dir_.path(), quick_options(4), at("/f"), kSize);
  auto whole = runtime_.block_on(run.ctx->client->fetch(http::Request{"GET", at("/f"), {}, {}}));
  ASSERT_TRUE(whole && whole->status() == 200);

  Result done = run.go(60s, Body(std::move(*whole)));
  ASSERT_TRUE(done) << done.error().text();
  EXPECT_TRUE(holds_pattern(run.part, 0, kSize));
  EXPECT_EQ(run.rows().size(), 4u);
  // Only the first answer asked from 0; the others split its segment.
  std::size_t from_zero = 0;
  for (const HttpRequest& r : server_.requests()) {
    const std::string range = r.headers.get("Range").value_or("");
    if (range.empty() || range.starts_with("bytes=0-")) ++from_zero;
  }
  EXPECT_EQ(from_zero, 1u);
}

// An answer that brought the whole file before the connections start leaves nothing to split:
// no request goes out again for bytes already in memory.
TEST_P(Segmented, AFirstAnswerThatHoldsTheWholeFileStartsNoOtherConnection) {
  constexpr std::uint64_t kSize = 100 * 1024;
  server_.on_file("/f", pattern(kSize));
  Transfer run(runtime_, dir_.path(), quick_options(8), at("/f"), kSize);
  auto answer = runtime_.block_on(run.ctx->client->fetch(http::Request{"GET", at("/f"), {}, {}}));
  ASSERT_TRUE(answer && answer->status() == 200);
  Body first(std::move(*answer));
  // The answer's end reaches the client on its own strand.
  bool arrived = false;
  for (int i = 0; i < 600 && !arrived; ++i) {
    arrived = runtime_.block_on(first.arrived());
    if (!arrived) std::this_thread::sleep_for(100ms);
  }
  ASSERT_TRUE(arrived);

  Result done = run.go(60s, std::move(first));
  ASSERT_TRUE(done) << done.error().text();
  EXPECT_TRUE(holds_pattern(run.part, 0, kSize));
  EXPECT_EQ(run.rows().size(), 1u);
  EXPECT_EQ(server_.requests().size(), 1u);
}

// A range that stops arriving altogether is judged at the tick like a slow one, even once the
// idle connections have split its segment down to a sliver: the file is done long before the
// (here an hour's) read time-out could free it. Also when it stops at once and every other
// request ends too soon to time on its own.
TEST_P(Segmented, AConnectionThatStallsOutrightIsShedAndItsPieceFetchedAgain) {
  constexpr std::uint64_t kSize = 16 * kMiB;
  // The bytes of its range sent before the stall.
  for (const std::uint64_t stall_after : {std::uint64_t{8 * 1024}, std::uint64_t{256 * 1024}}) {
    SCOPED_TRACE("stalled after " + std::to_string(stall_after) + " bytes");
    const FileResource file = pattern(kSize);
    std::atomic<bool> stalled{false};
    std::atomic<std::uint64_t> stalled_from{0};
    server_.on("/f", [&, stall_after](const HttpRequest& request) {
      HttpResponse answer = jvr_test::file_response(file, request);
      const std::string range = request.headers.get("Range").value_or("");
      if (!range.empty() && !range.starts_with("bytes=0-") && !stalled.exchange(true)) {
        stalled_from = std::stoull(range.substr(6));
        answer.delivery.stall_after = stall_after;
      }
      return answer;
    });
    Options options = quick_options(4);
    options.read_timeout = 3600s;
    jvr_test::TempDir dir;
    Transfer run(runtime_, dir.path(), options, at("/f"), kSize);
    const std::size_t asked_before = server_.requests().size();

    Result done = run.go(600s);
    ASSERT_TRUE(done) << done.error().text();
    ASSERT_TRUE(stalled);
    EXPECT_TRUE(holds_pattern(run.part, 0, kSize));
    std::size_t shed = 0;
    for (const std::string& e : run.events()) {
      if (e.ends_with(": much slower than the other connections; reconnecting")) ++shed;
    }
    EXPECT_GE(shed, 1u);
    // The bytes after the stall came on another request.
    bool asked_again = false;
    const std::vector<HttpRequest> requests = server_.requests();
    for (std::size_t i = asked_before; i < requests.size(); ++i) {
      const std::string range = requests[i].headers.get("Range").value_or("");
      if (range.empty() || range.starts_with("bytes=0-")) continue;
      const std::uint64_t from = std::stoull(range.substr(6));
      if (from > stalled_from && from <= stalled_from + stall_after + 262'144) asked_again = true;
    }
    EXPECT_TRUE(asked_again);
  }
}

TEST_P(Segmented, ALearnedLimitCountsOnlyWhileItIsFresh) {
  struct Case {
    Clock::duration age;
    std::size_t workers;
    bool event;
  };
  const Case cases[] = {{5min, 2, true}, {10min, 8, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(std::chrono::duration_cast<std::chrono::minutes>(c.age).count()) +
                 " minutes old");
    auto now = std::make_shared<std::atomic<Clock::time_point>>(Clock::now());
    auto limits = std::make_shared<hosts::HostLimits>([now] { return now->load(); });
    limits->refused("127.0.0.1", 2);
    limits->refused("127.0.0.1", 2);
    *now = now->load() + c.age;
    server_.on_file("/f", pattern(kMiB));
    Options options = quick_options(8);
    options.host_limits = limits;
    jvr_test::TempDir dir;
    Transfer run(runtime_, dir.path(), options, at("/f"), kMiB);
    Result done = run.go();
    ASSERT_TRUE(done) << done.error().text();
    EXPECT_EQ(run.rows().size(), c.workers);
    EXPECT_EQ(run.has_event("127.0.0.1 allows 2 connection(s) (learned)"), c.event);
  }
}

TEST_P(Segmented, WaitsAsTheServerAsksBeforeAskingForARangeAgain) {
  constexpr std::uint64_t kSize = kMiB;
  // The first connection is still busy with its half when the other one may ask again, so
  // nobody takes the refused half over meanwhile.
  FileResource file = pattern(kSize);
  file.delivery.bytes_per_second = 160 * 1024;
  struct Seen {
    std::mutex lock;
    std::map<std::string, std::vector<Clock::time_point>> asked;  // by Range
    bool refused = false;
  };
  auto seen = std::make_shared<Seen>();
  auto clock = std::make_shared<fakes::FakeClock>();
  server_.on("/f", [file, seen, clock](const HttpRequest& r) {
    const std::string range = r.headers.get("Range").value_or("");
    std::lock_guard lock(seen->lock);
    seen->asked[range].push_back(clock->now());
    if (!seen->refused && !range.starts_with("bytes=0-")) {
      seen->refused = true;
      HttpResponse busy = HttpResponse::text(503, "busy");
      busy.headers.set("Retry-After", "2");
      return busy;
    }
    return jvr_test::file_response(file, r);
  });
  Options options = quick_options(2);
  options.clock = clock;
  Transfer run(runtime_, dir_.path(), options, at("/f"), kSize);
  // The refused connection's wait is the only one of seconds; the saver's are 100 ms.
  std::jthread mover([clock] {
    if (clock->await_wait_of(1s, 60s)) clock->advance(2s);
  });

  Result done = run.go();
  ASSERT_TRUE(done) << done.error().text();
  EXPECT_TRUE(holds_pattern(run.part, 0, kSize));
  std::lock_guard lock(seen->lock);
  ASSERT_TRUE(seen->refused);
  bool waited = false;
  for (const auto& [range, times] : seen->asked) {
    if (range.starts_with("bytes=0-") || times.size() < 2) continue;
    waited = times[1] - times[0] >= 1900ms;
  }
  EXPECT_TRUE(waited);
}

TEST_P(Segmented, APostedDownloadStartsMoreWorkersOnlyOnceRangesAreProven) {
  constexpr std::uint64_t kSize = kMiB;
  FileResource file = pattern(kSize);
  file.delivery.delay = 400ms;
  // Slow enough that the first answer cannot bring the whole file before the others ask.
  file.delivery.bytes_per_second = 2 * kMiB;
  auto arrivals = std::make_shared<std::vector<Clock::time_point>>();
  auto lock = std::make_shared<std::mutex>();
  server_.on("/f", [file, arrivals, lock](const HttpRequest& r) {
    std::lock_guard guard(*lock);
    arrivals->push_back(Clock::now());
    return jvr_test::file_response(file, r);
  });
  Transfer run(runtime_, dir_.path(), quick_options(4), at("/f"), kSize, Ranges::Work, true);

  Result done = run.go();
  ASSERT_TRUE(done) << done.error().text();
  EXPECT_TRUE(holds_pattern(run.part, 0, kSize));
  EXPECT_EQ(run.rows().size(), 4u);
  std::lock_guard guard(*lock);
  ASSERT_GE(arrivals->size(), 2u);
  // The first answer came after its delay; nobody else asked before it.
  EXPECT_GE((*arrivals)[1] - (*arrivals)[0], 390ms);
}

TEST_P(Segmented, FailsWithTheLastErrorOnceNoWorkerIsLeft) {
  server_.on("/f", HttpResponse::text(500, "broken"));
  Options options = quick_options(3);
  options.retries = 0;
  Transfer run(runtime_, dir_.path(), options, at("/f"), kMiB);

  Result done = run.go();
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error(), Error(Error::Status{500}));
  // Left for a later resume.
  EXPECT_TRUE(std::filesystem::exists(run.state_file()));
}

// An unlocker with a programming error: it throws instead of answering.
class ThrowingUnlocker : public unlock::Unlocker {
 public:
  std::string debug() const override { return "throwing"; }
  std::string name() const override { return "Broken"; }
  asio::awaitable<unlock::UnlockResult> unlock(url::Url, unlock::Progress) const override {
    throw std::logic_error("the unlocker broke");
    co_return std::nullopt;  // never reached; makes this a coroutine
  }
};

TEST_P(Segmented, AWorkersExceptionReachesTheCallerAsItWas) {
  // The dead address makes the worker ask the original one again, through the unlocker.
  server_.on("/a", HttpResponse::text(404, "gone"));
  server_.on_file("/start", pattern(kMiB));
  Options options = quick_options(1);
  options.unlocker = std::make_shared<ThrowingUnlocker>();
  Transfer run(runtime_, dir_.path(), options, at("/a"), kMiB);
  run.ctx->origin = Origin{at("/start"), http::Headers()};

  try {
    Result done = run.go();
    ADD_FAILURE() << "the transfer ended without the exception: "
                  << (done ? std::string("done") : done.error().text());
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "the unlocker broke");
  }
}

TEST_P(Segmented, RefusedRangesLeaveNoStateFile) {
  server_.on_file("/f", pattern(kMiB));
  Transfer run(runtime_, dir_.path(), quick_options(4), at("/f"), kMiB, Ranges::Refused);

  Result done = run.go();
  ASSERT_FALSE(done);
  EXPECT_TRUE(done.error().is<Error::NoRanges>()) << done.error().text();
  EXPECT_FALSE(std::filesystem::exists(run.state_file()));
}

// A download that ended before its first save has nothing a resume would use: it writes a state
// file only for a caller that keeps it at the end, and that file claims every byte. A stopped
// one is always saved, so that it can go on; a slow one is saved at the first check that finds
// bytes on disk, long before a 16th of the file is in.
TEST_P(Segmented, ADownloadThatEndsBeforeItsFirstSaveWritesAStateFileOnlyWhenOneIsKept) {
  constexpr std::uint64_t kSize = 100 * 1024;
  FileResource whole = pattern(kSize);
  FileResource held = pattern(kSize);
  held.delivery.stall_after = 0;
  FileResource slow = pattern(kSize);
  slow.delivery.bytes_per_second = 20 * 1024;
  server_.on_file("/whole", whole);
  server_.on_file("/held", held);
  server_.on_file("/slow", slow);
  enum class Then : std::uint8_t { Ends, Stop, Watch };
  struct Case {
    const char* name;
    const char* path;
    bool keep_state;
    Then then;
    bool state_file;
  };
  const Case cases[] = {
      {"finished, removed at the end", "/whole", false, Then::Ends, false},
      {"finished, kept for the caller", "/whole", true, Then::Ends, true},
      {"stopped before any byte", "/held", false, Then::Stop, true},
      {"slow, saved while it runs", "/slow", false, Then::Watch, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    jvr_test::TempDir dir;
    Options options = quick_options(1);
    options.keep_state_at_end = c.keep_state;
    // Only the slow download meets a check of the saver while it runs.
    if (c.then != Then::Watch) options.save_every = 3600s;
    Transfer run(runtime_, dir.path(), options, at(c.path), kSize);
    std::atomic<bool> ended{false};
    std::optional<std::uint64_t> first_claim;
    std::thread beside;
    if (c.then == Then::Stop) {
      beside = std::thread([&run] {
        for (int i = 0; i < 6000 && run.rows().empty(); ++i)
          std::this_thread::sleep_for(10ms);
        run.stop.request_stop();
      });
    } else if (c.then == Then::Watch) {
      beside = std::thread([&] {
        while (!ended && !first_claim) {
          if (auto saved = state::ResumeState::load(run.state_file()))
            first_claim = saved->downloaded();
          std::this_thread::sleep_for(2ms);
        }
      });
    }
    Result done = run.go();
    ended = true;
    if (beside.joinable()) beside.join();
    if (c.then == Then::Stop) {
      ASSERT_FALSE(done);
      EXPECT_EQ(done.error(), Error(Error::Cancelled{}));
    } else {
      ASSERT_TRUE(done) << done.error().text();
      EXPECT_TRUE(holds_pattern(run.part, 0, kSize));
    }
    if (c.then == Then::Watch) {
      ASSERT_TRUE(first_claim) << "no state file while the download ran";
      EXPECT_GT(*first_claim, 0u);
      EXPECT_LT(*first_claim, kSize);
    }
    ASSERT_EQ(std::filesystem::exists(run.state_file()), c.state_file);
    if (!c.state_file) continue;
    auto saved = state::ResumeState::load(run.state_file());
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(saved->downloaded(), c.then == Then::Stop ? 0 : kSize);
  }
}

TEST_P(Segmented, AFailedSaveStopsEveryWorkerBeforeTheDriverReturns) {
  constexpr std::uint64_t kSize = 16 * kMiB;
  FileResource file = pattern(kSize);
  file.delivery.bytes_per_second = kMiB;
  server_.on_file("/f", file);
  Transfer run(runtime_, dir_.path(), quick_options(4), at("/f"), kSize);
  // Once the first save is on disk, a folder takes the state file's place: the next due save
  // (a 16th of the file) fails.
  std::thread blocker([&run] {
    for (int i = 0; i < 1000 && !std::filesystem::exists(run.state_file()); ++i)
      std::this_thread::sleep_for(2ms);
    std::filesystem::remove(run.state_file());
    std::filesystem::create_directory(run.state_file());
  });

  Result done = run.go();
  blocker.join();
  ASSERT_FALSE(done);
  EXPECT_TRUE(done.error().is<Error::Io>()) << done.error().text();
  const std::string after = jvr_test::read_file(run.part);
  // The client finishes dropping cancelled transfers on the runtime after the run returned.
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(jvr_test::read_file(run.part) == after) << "a worker wrote after the end";
  EXPECT_FALSE(run.shared->with_planner([](planner::Planner& p) { return p.is_complete(); }));
}

// Answers the range from the start of the file; every other range waits an hour for its answer.
jvr_test::HttpServer::Handler first_range_only(FileResource file) {
  return [file](const HttpRequest& r) {
    HttpResponse answer = jvr_test::file_response(file, r);
    if (!r.headers.get("Range").value_or("").starts_with("bytes=0-")) answer.delivery.delay = 3600s;
    return answer;
  };
}

TEST_P(Segmented, ADiskFullStopsEveryWorker) {
  constexpr std::uint64_t kSize = 8 * kMiB;
  // The first connection fills the disk at once; the others get no answer within the test
  // (nor within the read time-out), so only a stop can end them.
  const FileResource file = pattern(kSize);
  server_.on("/f", first_range_only(file));
  Options options = quick_options(4);
  options.read_timeout = 3600s;
  Transfer run(runtime_, dir_.path(), options, at("/f"), kSize);
  // A disk with room for 256 KiB.
  run.ctx->part = std::make_shared<fakes::FaultyFile>(
      jvr_platform::UniqueFd(::open(run.part.c_str(), O_RDWR | O_CLOEXEC)),
      fakes::Faults{.room = 262'144, .error = ENOSPC});

  Result done = run.go();
  ASSERT_FALSE(done);
  EXPECT_TRUE(done.error().is<Error::DiskFull>()) << done.error().text();
  EXPECT_GT(run.rows().size(), 1u);
}

// Past 32 connections, while most wait for a buffer behind a slow disk, a full disk or a stop
// ends every connection, and every byte saved is on disk.
TEST_P(Segmented, AFullDiskOrAStopEndsConnectionsWaitingForABuffer) {
  constexpr std::uint64_t kSize = 32 * kMiB;
  server_.on_file("/f", pattern(kSize));
  for (const bool full : {true, false}) {
    SCOPED_TRACE(full ? "a full disk" : "a stop");
    jvr_test::TempDir folder;
    Options options = quick_options(64);
    options.slow_disk = std::make_shared<slowdisk::SlowDisk>(4 * kMiB, kMiB, 0ms);
    Transfer run(runtime_, folder.path(), options, at("/f"), kSize);
    if (full) {
      run.ctx->part = std::make_shared<fakes::FaultyFile>(
          jvr_platform::UniqueFd(::open(run.part.c_str(), O_RDWR | O_CLOEXEC)),
          fakes::Faults{.room = 4 * kMiB, .error = ENOSPC});
    }
    std::thread stopper([&run, full] {
      for (int i = 0; i < 6000 && !full && run.shared->received() < 4 * kMiB; ++i)
        std::this_thread::sleep_for(10ms);
      if (!full) run.stop.request_stop();
    });
    Result done = run.go();
    stopper.join();
    ASSERT_FALSE(done);
    if (full) {
      EXPECT_TRUE(done.error().is<Error::DiskFull>()) << done.error().text();
    } else {
      EXPECT_EQ(done.error(), Error(Error::Cancelled{}));
    }
    EXPECT_GT(run.rows().size(), 32u);
    if (auto saved = state::ResumeState::load(run.state_file())) {
      for (const planner::SavedSegment& s : saved->segments)
        EXPECT_TRUE(holds_pattern(run.part, s.start, s.cursor)) << s.start << "-" << s.cursor;
    }
  }
}

// The driver's stop reaches every connection, also those still waiting for an answer, and the
// driver returns only once they all ended.
TEST_P(Segmented, AStopOfTheDriverStopsEveryConnection) {
  constexpr std::uint64_t kSize = 8 * kMiB;
  FileResource file = pattern(kSize);
  file.delivery.bytes_per_second = 256 * 1024;
  server_.on("/f", first_range_only(file));
  Options options = quick_options(4);
  options.read_timeout = 3600s;
  Transfer run(runtime_, dir_.path(), options, at("/f"), kSize);
  std::thread stopper([&run] {
    for (int i = 0; i < 6000 && run.shared->received() == 0; ++i)
      std::this_thread::sleep_for(10ms);
    run.stop.request_stop();
  });

  Result done = run.go();
  stopper.join();
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error(), Error(Error::Cancelled{}));
  EXPECT_GT(run.rows().size(), 1u);
}

// Killed at any moment, a download leaves a state file whose every saved byte is on disk.
TEST_P(Segmented, AKilledTransferNeverClaimsBytesThatAreNotOnDisk) {
  // Saved at every 4 MiB, which come every eighth of a second.
  constexpr std::uint64_t kSize = 64 * kMiB;
  server_.on_file("/f", pattern(kSize));
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> after_ms(0, 1000);
  const Clock::time_point until = Clock::now() + 30s;
  int runs = 0;
  int checked = 0;
  for (; runs < 20 && Clock::now() < until; ++runs) {
    jvr_test::TempDir dir;
    jvr_test::Child::Options env;
    env.env = {{kChildUrl, server_.url("/f")},
               {"JVR_SEGMENTED_CHILD_DIR", dir.path().string()},
               {"JVR_SEGMENTED_CHILD_SIZE", std::to_string(kSize)},
               {"JVR_SEGMENTED_CHILD_RATE", std::to_string(32 * kMiB)},
               // Every other run past 32 connections, whose buffers go round in turns.
               {"JVR_SEGMENTED_CHILD_CONNECTIONS", runs % 2 == 0 ? "4" : "64"}};
    jvr_test::Child child(jvr_platform::current_exe().value(), child_args(), env);
    bool started = false;
    while (auto line = child.read_line(60s)) {
      if (*line == "STARTED") {
        started = true;
        break;
      }
    }
    ASSERT_TRUE(started);
    // From the first save that claims bytes on: before it there is nothing to check. A busy
    // machine may take long to get there, so the wait is for the save, not for a time.
    const std::filesystem::path state_file = state::state_path(dir / "file.bin");
    const Clock::time_point give_up = Clock::now() + 60s;
    while (Clock::now() < give_up) {
      if (std::filesystem::exists(state_file)) {
        auto early = state::ResumeState::load(state_file);
        if (early && early->downloaded() > 0) break;
      }
      std::this_thread::sleep_for(5ms);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(after_ms(random)));
    child.kill(SIGKILL);
    child.wait(10s);

    if (!std::filesystem::exists(state_file)) continue;
    auto saved = state::ResumeState::load(state_file);
    ASSERT_TRUE(saved) << saved.error();
    for (const planner::SavedSegment& s : saved->segments) {
      SCOPED_TRACE("run " + std::to_string(runs) + ", segment at " + std::to_string(s.start));
      EXPECT_TRUE(holds_pattern(dir / "file.bin.jvr.part", s.start, s.cursor))
          << "saved up to " << s.cursor;
    }
    if (saved->downloaded() > 0) ++checked;
  }
  std::cout << runs << " runs, " << checked << " with saved bytes" << std::endl;
  // Many kills come after some bytes were saved.
  EXPECT_GE(checked, runs / 4);
}

}  // namespace
}  // namespace jvr_engine::download
