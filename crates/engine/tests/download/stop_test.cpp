// Stopping a running download through its handle.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "jvr_engine/download/download.hpp"
#include "jvr_engine/naming/destination.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_test/http_server.hpp"
#include "jvr_test/temp_dir.hpp"

namespace jvr_engine::download {
namespace {

using namespace std::chrono_literals;

asio::awaitable<std::optional<RunResult>> bounded(Download download) {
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
  auto ended = runtime.block_on(bounded(std::move(download)));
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

}  // namespace
}  // namespace jvr_engine::download
