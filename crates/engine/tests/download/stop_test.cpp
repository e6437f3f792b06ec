// Stopping a running download through its handle.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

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
  co_return co_await rt::with_timeout(std::move(waiting), 20s);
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

}  // namespace
}  // namespace jvr_engine::download
