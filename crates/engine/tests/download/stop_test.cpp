// Stopping a running download through its handle.
#include <gtest/gtest.h>

#include <algorithm>
#include <asio/post.hpp>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "jvr_engine/disk/file.hpp"
#include "jvr_engine/download/download.hpp"
#include "jvr_engine/naming/destination.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_test/http_server.hpp"
#include "jvr_test/temp_dir.hpp"

namespace jvr_engine::download {
namespace {

using namespace std::chrono_literals;

asio::awaitable<std::optional<RunResult>> awaited_end(Download download) {
  auto waiting = std::move(download).wait();
  co_return co_await rt::with_timeout(std::move(waiting), 60s);
}

// A body of unknown length, trickling: one stream that only a stop ends early.
TEST(StopDownload, AStoppedRunEndsAtOnceKeepsItsPartFileAndSaysStopped) {
  rt::Runtime runtime(2);
  jvr_test::HttpServer server;
  jvr_test::FileResource file;
  file.body = jvr_test::Body::pattern(4u << 20);
  file.accept_ranges = false;
  file.delivery.framing = jvr_test::Framing::kChunked;
  file.delivery.chunk_size = 4096;
  file.delivery.bytes_per_second = 64 * 1024;
  server.on_file("/slow.bin", file);
  jvr_test::TempDir folder;

  Request request;
  request.url = *url::Url::parse(server.url("/slow.bin"));
  request.dest = folder.path();
  Download download = Download::start_with(runtime.executor(), request, Options{});
  auto shared = download.shared();
  for (int i = 0; i < 500 && shared->snapshot().downloaded == 0; ++i) {
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_GT(shared->snapshot().downloaded, 0u);
  download.cancel();
  const auto asked = std::chrono::steady_clock::now();
  auto ended = runtime.block_on(awaited_end(std::move(download)));
  ASSERT_TRUE(ended.has_value()) << "the run did not stop";
  // A piece comes every few milliseconds; a stop that waited for the body would take a minute.
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 5s);
  ASSERT_FALSE(ended->has_value());
  EXPECT_EQ(ended->error(), Error(Error::Cancelled{}));

  Snapshot s = shared->snapshot();
  EXPECT_EQ(s.state, RunState::Stopped);
  EXPECT_EQ(s.events.back().text, "Stopped");
  EXPECT_FALSE(s.error);
  EXPECT_FALSE(s.error_text);
  ASSERT_TRUE(s.path);
  EXPECT_TRUE(std::filesystem::exists(naming::part_path(*s.path)));
  EXPECT_FALSE(std::filesystem::exists(*s.path));
}

// A stop reaches the run wherever it waits: for the first answer, between attempts of the first
// contact, or in the transfer over several connections. Each wait would last far longer than
// the test's limit, so only the stop ends it.
TEST(StopDownload, AStopEndsTheRunAsCancelledWhereverItWaits) {
  struct Case {
    const char* name;
    std::function<jvr_test::HttpResponse(const jvr_test::HttpRequest&)> answer;
    std::function<bool(const jvr_test::HttpServer&, const Snapshot&)> reached;
  };
  jvr_test::FileResource big;
  big.body = jvr_test::Body::pattern(64u << 20);
  big.delivery.bytes_per_second = 256 * 1024;
  const Case cases[] = {
      {"the first answer",
       [](const jvr_test::HttpRequest&) {
         jvr_test::HttpResponse late = jvr_test::HttpResponse::text(200, "late");
         late.delivery.delay = 3600s;
         return late;
       },
       [](const jvr_test::HttpServer& server, const Snapshot&) {
         return server.request_count() >= 1;
       }},
      {"a retry wait",
       [](const jvr_test::HttpRequest&) {
         jvr_test::HttpResponse busy = jvr_test::HttpResponse::text(503, "busy");
         busy.headers.set("Retry-After", "600");
         return busy;
       },
       [](const jvr_test::HttpServer&, const Snapshot& s) {
         return std::ranges::any_of(
             s.conns, [](const ConnView& row) { return row.status.is<ConnStatus::Retrying>(); });
       }},
      {"the segmented transfer",
       [big](const jvr_test::HttpRequest& r) { return jvr_test::file_response(big, r); },
       [](const jvr_test::HttpServer&, const Snapshot& s) { return s.downloaded > 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rt::Runtime runtime(2);
    jvr_test::HttpServer server;
    server.on("/f.bin", c.answer);
    jvr_test::TempDir folder;
    Request request;
    request.url = *url::Url::parse(server.url("/f.bin"));
    request.dest = folder.path();
    Options options;
    // A stop missed by a read would end it only at the read time-out, past the test's wait.
    options.read_timeout = 3600s;
    Download download = Download::start_with(runtime.executor(), request, options);
    auto shared = download.shared();
    bool reached = false;
    for (int i = 0; i < 6000 && !reached; ++i) {
      reached = c.reached(server, shared->snapshot());
      if (!reached) std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(reached);
    download.cancel();
    auto ended = runtime.block_on(awaited_end(std::move(download)));
    ASSERT_TRUE(ended.has_value()) << "the run did not stop";
    ASSERT_FALSE(ended->has_value());
    EXPECT_EQ(ended->error(), Error(Error::Cancelled{}));
    EXPECT_EQ(shared->snapshot().state, RunState::Stopped);
  }
}

// Where a step of the run waits until the test lets it on.
class HeldStep {
 public:
  void pass() {
    std::unique_lock lock(mutex_);
    entered_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
  }
  bool await_entered(std::chrono::seconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [this] { return entered_; });
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool entered_ = false;
  bool open_ = false;
};

// Lets the step on however the test leaves, before the runtime joins a worker held there.
struct LetOnAtEnd {
  HeldStep& step;
  ~LetOnAtEnd() { step.open(); }
};

// A disk whose every open waits at the held step first.
class HeldOpens final : public disk::FileOpener {
 public:
  explicit HeldOpens(std::shared_ptr<HeldStep> gate) : gate_(std::move(gate)) {}
  jvr_platform::IoResult<std::unique_ptr<disk::File>> open(const std::filesystem::path& path,
                                                           int flags, mode_t mode) const override {
    gate_->pass();
    return disk::real_files()->open(path, flags, mode);
  }

 private:
  std::shared_ptr<HeldStep> gate_;
};

bool answered_first(const Snapshot& s) {
  return std::ranges::any_of(s.events,
                             [](const Event& e) { return e.text.starts_with("Connected to"); });
}

// Between the first answer and its part file the run looks at the body's front bytes (to refuse
// a page, to name a file by its type), probes the disk and claims a name. A stop at any of these
// ends the run as stopped, never as a fault or a run that waits on. The server sends its answer's
// head and holds the body back; the probe is held by a busy blocking pool, the claim by the disk.
TEST(StopDownload, AStopBeforeThePartFileIsOpenEndsTheRunAsStopped) {
  enum class Hold : std::uint8_t { Body, Pool, Disk };
  struct Case {
    const char* name;
    const char* path;
    bool typed;  // the answer names a type: no look at the front bytes names the file
    Hold hold;
  };
  const Case cases[] = {
      {"the page check", "/f.zip", true, Hold::Body},
      {"the look at the front bytes", "/file", false, Hold::Body},
      {"the disk probe", "/f.bin", true, Hold::Pool},
      {"the claim of a free name", "/f.bin", true, Hold::Disk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One blocking worker, so that a job at the gate keeps the probe from starting.
    rt::Runtime runtime(2, 1);
    auto gate = std::make_shared<HeldStep>();
    const LetOnAtEnd let_on{*gate};
    jvr_test::HttpResponse answer;
    answer.body = jvr_test::Body::pattern(4u << 20);
    if (c.typed) answer.headers.set("Content-Type", "application/octet-stream");
    if (c.hold == Hold::Body) answer.delivery.stall_after = 0;
    jvr_test::HttpServer server;
    server.on(c.path, [answer, gate, hold = c.hold](const jvr_test::HttpRequest&) {
      if (hold == Hold::Pool) asio::post(rt::blocking_pool(), [gate] { gate->pass(); });
      return answer;
    });
    jvr_test::TempDir folder;
    Request request;
    request.url = *url::Url::parse(server.url(c.path));
    request.dest = folder.path();
    Options options;
    options.read_timeout = 3600s;  // a stop the look misses outlasts the test's wait
    if (c.hold == Hold::Disk) options.files = std::make_shared<HeldOpens>(gate);
    Download download = Download::start_with(runtime.executor(), request, options);
    auto shared = download.shared();

    if (c.hold == Hold::Disk) {
      ASSERT_TRUE(gate->await_entered(60s));
    } else {
      bool reached = false;
      for (int i = 0; i < 6000 && !reached; ++i) {
        reached = answered_first(shared->snapshot());
        if (!reached) std::this_thread::sleep_for(10ms);
      }
      ASSERT_TRUE(reached);
    }
    download.cancel();
    // A claim under way is a call into the disk: it ends before the run can.
    if (c.hold == Hold::Disk) gate->open();
    std::optional<RunResult> ended;
    EXPECT_NO_THROW(ended = runtime.block_on(awaited_end(std::move(download))));
    ASSERT_TRUE(ended.has_value()) << "the run did not stop";
    ASSERT_FALSE(ended->has_value());
    EXPECT_EQ(ended->error(), Error(Error::Cancelled{}));
    const Snapshot s = shared->snapshot();
    EXPECT_EQ(s.state, RunState::Stopped);
    ASSERT_FALSE(s.events.empty());
    EXPECT_EQ(s.events.back().text, "Stopped");
  }
}

}  // namespace
}  // namespace jvr_engine::download
