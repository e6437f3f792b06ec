// Polling a running item: a real engine download from a local server, and the rules of the
// poll over a job whose snapshots the test writes.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "address.hpp"
#include "jvr_engine/download/download.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_test/http_server.hpp"
#include "jvr_test/temp_dir.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/model/job.hpp"

namespace {

namespace model = skerrydownloadmanager::model;
namespace dl = jvr_engine::download;
using namespace std::chrono_literals;
using dl::RunState;
using dl::Snapshot;
using model::Item;
using model::Status;

using model_test::url;

// Polls every 200 ms, as the controller does while something runs, until the job ends; gives
// up after a minute so a broken run fails the test instead of hanging it.
bool poll_until_done(Item& item, double* top_speed = nullptr) {
  const auto give_up = std::chrono::steady_clock::now() + 60s;
  while (std::chrono::steady_clock::now() < give_up) {
    if (item.poll()) return true;
    if (top_speed != nullptr && item.live) *top_speed = std::max(*top_speed, item.live->speed);
    std::this_thread::sleep_for(200ms);
  }
  return false;
}

TEST(EnginePoll, ARealDownloadEndsCompleteWithItsSizesAndAnOrderedLog) {
  skerrydownloadmanager::i18n::set_lang("en");
  jvr_engine::rt::Runtime runtime(2);
  jvr_test::HttpServer server;
  constexpr std::uint64_t kSize = 4u << 20;
  jvr_test::FileResource file;
  file.body = jvr_test::Body::pattern(kSize);
  // Paced, so the run lasts long enough for several polls and a speed sample.
  file.delivery.bytes_per_second = 512 * 1024;
  server.on_file("/data.bin", file);
  jvr_test::TempDir folder;

  Item item = Item::make(1, url(server.url("/data.bin")), folder / "data.bin", {});
  item.name_from_url = true;
  // Earlier history: the run's lines push the oldest of these out.
  for (int i = 0; i < 49; ++i)
    model::push_log(item.log, i, "earlier " + std::to_string(i));

  dl::Request request;
  request.url = item.url;
  request.dest = folder.path();
  item.status = Status::Downloading;
  item.live = std::make_shared<model::Live>(
      model::Job::Engine{dl::Download::start_with(runtime.executor(), request, dl::Options{})},
      item.downloaded);

  double top_speed = 0;
  ASSERT_TRUE(poll_until_done(item, &top_speed)) << "the download did not end";
  EXPECT_EQ(item.status, Status::Complete) << item.error.value_or("");
  EXPECT_FALSE(item.error);
  EXPECT_FALSE(item.live);
  EXPECT_EQ(item.size, kSize);
  EXPECT_EQ(item.downloaded, kSize);
  EXPECT_EQ(item.resumable, true);
  EXPECT_EQ(item.dest, folder / "data.bin");
  EXPECT_EQ(item.file_name, "data.bin");
  EXPECT_FALSE(item.name_from_url);
  EXPECT_GT(top_speed, 0.0);
  ASSERT_TRUE(item.server);
  EXPECT_EQ(item.server->ip, "127.0.0.1");
  EXPECT_EQ(jvr_test::read_file(item.dest), jvr_test::pattern_bytes(0, kSize));
  EXPECT_EQ(item.status_text(), "Complete");

  // At most 50 lines: the run's events, in their order, after what is left of the history.
  ASSERT_TRUE(item.last_snapshot);
  const auto& events = item.last_snapshot->events;
  ASSERT_FALSE(events.empty());
  ASSERT_GT(events.size() + 49, model::kLogLines) << "too few events to fill the log";
  ASSERT_EQ(item.log.size(), model::kLogLines);
  const std::size_t kept = model::kLogLines - events.size();
  EXPECT_EQ(item.log.front().text, "earlier " + std::to_string(49 - kept));
  for (std::size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(item.log[kept + i].text, events[i].text) << i;
    if (kept + i > 0) {
      EXPECT_GE(item.log[kept + i].at, item.log[kept + i - 1].at) << i;
    }
  }
}

TEST(EnginePoll, ACancelledDownloadRunsUntilAPollSeesItStopped) {
  jvr_engine::rt::Runtime runtime(2);
  jvr_test::HttpServer server;
  jvr_test::FileResource file;
  file.body = jvr_test::Body::pattern(4u << 20);
  file.accept_ranges = false;
  file.delivery.framing = jvr_test::Framing::kChunked;
  file.delivery.chunk_size = 4096;
  file.delivery.bytes_per_second = 64 * 1024;
  server.on_file("/slow.bin", file);
  jvr_test::TempDir folder;

  Item item = Item::make(2, url(server.url("/slow.bin")), folder / "slow.bin", {});
  dl::Request request;
  request.url = item.url;
  request.dest = folder.path();
  item.status = Status::Downloading;
  item.live = std::make_shared<model::Live>(
      model::Job::Engine{dl::Download::start_with(runtime.executor(), request, dl::Options{})}, 0);
  const auto give_up = std::chrono::steady_clock::now() + 60s;
  while (item.downloaded == 0 && std::chrono::steady_clock::now() < give_up) {
    ASSERT_FALSE(item.poll());
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_GT(item.downloaded, 0u);
  item.live->job.cancel();
  EXPECT_TRUE(item.live) << "cancelling leaves the item running";
  ASSERT_TRUE(poll_until_done(item));
  EXPECT_EQ(item.status, Status::Stopped);
  EXPECT_FALSE(item.error);
  EXPECT_FALSE(item.live);
}

// A job whose snapshots and leftovers the test writes.
struct Scripted : model::Work {
  Snapshot next;
  model::Leftovers left;
  bool cancelled = false;
  std::optional<std::uint64_t> limit;
  Snapshot snapshot(const jvr_engine::url::Url&) override { return next; }
  void cancel() override { cancelled = true; }
  void set_speed_limit(std::optional<std::uint64_t> l) override { limit = l; }
  model::Leftovers leftovers() const override { return left; }
};

struct ScriptedPoll : ::testing::Test {
  using Clock = std::chrono::steady_clock;
  std::shared_ptr<Scripted> work = std::make_shared<Scripted>();
  Clock::time_point t0 = Clock::now();
  Item item = Item::make(5, url("https://example.com/get?id=1"), "/d/get", {});

  ScriptedPoll() {
    skerrydownloadmanager::i18n::set_lang("en");
    work->next.state = RunState::Downloading;
    work->next.url = item.url;
    item.status = Status::Downloading;
    start(model::Job::Gallery{item.url, work});
  }
  void start(model::Job job) { item.live = std::make_shared<model::Live>(std::move(job), 0, t0); }
  bool poll_after(std::chrono::milliseconds ms) { return item.poll_at(t0 + ms); }
  void event(std::uint64_t number, std::string text) {
    work->next.events.push_back(
        dl::Event{std::move(text), number, std::chrono::system_clock::now()});
  }
};

TEST_F(ScriptedPoll, SpeedIsSampledEveryHalfSecondAndSmoothed) {
  work->next.downloaded = 1000;
  EXPECT_FALSE(poll_after(400ms));
  EXPECT_EQ(item.live->speed, 0.0) << "under half a second: no sample";
  EXPECT_FALSE(poll_after(1000ms));
  EXPECT_DOUBLE_EQ(item.live->speed, 1000.0) << "the first sample replaces 0";
  work->next.downloaded = 3000;
  EXPECT_FALSE(poll_after(2000ms));
  EXPECT_DOUBLE_EQ(item.live->speed, 0.6 * 1000 + 0.4 * 2000);
  EXPECT_EQ(item.downloaded, 3000u);

  // Every byte in while connections close: the speed drops to 0 at once.
  work->next.size = 3000;
  work->next.conns.push_back(dl::ConnView{});
  work->next.conns[0].finish();
  EXPECT_FALSE(poll_after(2100ms));
  EXPECT_EQ(item.live->speed, 0.0);
  EXPECT_EQ(item.size, 3000u);

  // A known size of 0 never counts as every byte in.
  work->next.size = 0;
  work->next.downloaded = 4000;
  EXPECT_FALSE(poll_after(3100ms));
  EXPECT_GT(item.live->speed, 0.0);
}

TEST_F(ScriptedPoll, EventsAreCopiedOnceEvenWhenOldOnesWereDropped) {
  event(1, "one");
  event(2, "two");
  EXPECT_FALSE(poll_after(0ms));
  work->next.events.erase(work->next.events.begin());
  event(3, "three");
  EXPECT_FALSE(poll_after(100ms));
  ASSERT_EQ(item.log.size(), 3u);
  EXPECT_EQ(item.log[0].text, "one");
  EXPECT_EQ(item.log[1].text, "two");
  EXPECT_EQ(item.log[2].text, "three");
  EXPECT_EQ(item.live->last_event, 3u);
}

TEST_F(ScriptedPoll, ARenamedDestinationAndAnUnknownAnswerOnRanges) {
  item.resumable = true;
  item.name_from_url = true;
  item.number_at_start = true;
  work->next.resumable = jvr_engine::download::Resumable::NotKnown;
  work->next.path = "/d/movie (1).mkv";
  EXPECT_FALSE(poll_after(0ms));
  EXPECT_EQ(item.resumable, true) << "unknown keeps the earlier answer";
  EXPECT_EQ(item.dest, "/d/movie (1).mkv");
  EXPECT_EQ(item.file_name, "movie (1).mkv");
  EXPECT_EQ(item.category, model::Category::of("movie (1).mkv"));
  EXPECT_FALSE(item.name_from_url);
  EXPECT_FALSE(item.number_at_start);
  work->next.resumable = jvr_engine::download::Resumable::No;
  EXPECT_FALSE(poll_after(10ms));
  EXPECT_EQ(item.resumable, false);
}

TEST_F(ScriptedPoll, ACompletedGalleryOfUnknownSizeTakesItsCountAndFiles) {
  item.written_files = std::vector<std::filesystem::path>{"/d/a.jpg"};
  work->left.written = {"/d/a.jpg", "/d/b.jpg"};
  work->next.downloaded = 777;
  work->next.state = RunState::Complete;
  EXPECT_TRUE(poll_after(0ms));
  EXPECT_EQ(item.status, Status::Complete);
  EXPECT_EQ(item.size, 777u);
  EXPECT_EQ(item.downloaded, 777u);
  EXPECT_EQ(item.written_files, (std::vector<std::filesystem::path>{"/d/a.jpg", "/d/b.jpg"}));
  EXPECT_FALSE(item.live);
  EXPECT_FALSE(item.error);
  EXPECT_FALSE(item.poll()) << "without a job there is nothing to poll";
}

TEST_F(ScriptedPoll, FailuresTakeTheListsSentenceOrTheJobsText) {
  work->next.state = RunState::Failed;
  work->next.error = dl::Error(dl::Error::DiskFull{});
  work->next.error_text = "disk full (engine words)";
  EXPECT_TRUE(poll_after(0ms));
  EXPECT_EQ(item.status, Status::Error);
  EXPECT_EQ(item.error, "the disk is full");

  start(model::Job::Gallery{item.url, work});
  work->next.error.reset();
  work->next.error_text = "gallery-dl: no such user";
  EXPECT_TRUE(poll_after(0ms));
  EXPECT_EQ(item.error, "gallery-dl: no such user");
}

TEST_F(ScriptedPoll, AVideoKeepsItsPartsAddressAndSubtitleNotices) {
  item.video.emplace();
  work->left.parts = {"/d/v.f137.mp4", "/d/v.f140.m4a"};
  work->left.produced = {"/d/v.mp4", "/d/v.en.vtt"};
  work->left.subtitles = {
      {"en", true, false, ""}, {"de", false, true, ""}, {"fr", false, false, "no such track"}};
  start(model::Job::Video{url("https://www.youtube.com/watch?v=x"), work});
  work->next.url = url("https://cdn.example/stream.mp4");
  EXPECT_FALSE(poll_after(0ms));
  EXPECT_EQ(*item.file_url, url("https://cdn.example/stream.mp4"));
  EXPECT_TRUE(item.live->address_taken);

  work->next.state = RunState::Complete;
  work->next.size = 10;
  work->next.downloaded = 9;
  EXPECT_TRUE(poll_after(10ms));
  EXPECT_EQ(item.downloaded, 10u);
  EXPECT_EQ(item.video->parts, work->left.parts);
  EXPECT_EQ(item.produced, work->left.produced);
  const std::vector<std::string> notices{
      "Subtitles in en came on a second try: they're beside the video, not in it.",
      "Subtitles in de couldn't be downloaded: youtube.com refused (too many requests).",
      "Subtitles in fr couldn't be downloaded: no such track"};
  EXPECT_EQ(item.notices, notices);
  ASSERT_GE(item.log.size(), 3u);
  EXPECT_EQ(item.log.back().text, notices.back());
}

TEST_F(ScriptedPoll, JobOperationsReachTheWork) {
  item.live->job.cancel();
  EXPECT_TRUE(work->cancelled);
  item.live->job.set_speed_limit(4096);
  EXPECT_EQ(work->limit, 4096u);
  EXPECT_FALSE(item.live->job.is_helper());
}

}  // namespace
