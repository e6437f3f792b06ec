// Speed limits: the per-download limit on running jobs, helper-program restarts, and the
// split of the global limit between torrents and transfers.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/frame/limit_split.hpp"
#include "app/start/start_video.hpp"
#include "app_fixture.hpp"
#include "item_log.hpp"
#include "jvr_engine/limiter/limiter.hpp"
#include "jvr_test/http_server.hpp"
#include "jvr_test/seeders.hpp"
#include "scripted_job.hpp"
#include "skerrydownloadmanager/model/job.hpp"

namespace skerrydownloadmanager::app {
namespace {

using namespace std::chrono_literals;
namespace dl = jvr_engine::download;

constexpr std::uint64_t kKb = 1024;
// What a run may take beyond its limit at a window's edge: one receive buffer (256 KiB) of its
// one connection.
constexpr double kSlack = 256 * kKb;

TEST(LimitSplit, CapsShareTheGlobalLimit) {
  struct Case {
    const char* what;
    std::uint64_t limit;
    double other_rate;
    std::uint64_t torrent;   // torrent_cap(limit, other_rate)
    std::uint64_t transfer;  // transfer_cap(limit, other_rate)
  };
  const Case cases[] = {
      {"1 KB/s: both at the floor", 1 * kKb, 0, 1024, 1024},
      {"alone: all of it, in eighths", 1000 * kKb, 0, 1'024'000, 1'024'000},
      {"partner busy: half", 1000 * kKb, 450'000, 512'000, 512'000},
      {"partner idle-ish: what it leaves, in eighths", 1000 * kKb, 300'000, 640'000, 724'000},
      {"partner over the limit: half", 1000 * kKb, 5e6, 512'000, 512'000},
      {"negative rate counts as none", 800 * kKb, -5, 819'200, 819'200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(limit_split::torrent_cap(c.limit, c.other_rate), c.torrent);
    EXPECT_EQ(limit_split::transfer_cap(c.limit, c.other_rate), c.transfer);
  }
}

TEST(LimitSplit, TorrentCapGoesDownAtOnceAndUpAfterTwoWholeSeconds) {
  const auto t0 = limit_split::Clock::now();
  struct Case {
    std::optional<std::uint64_t> next;
    std::optional<std::uint64_t> current;
    std::chrono::milliseconds age;
    bool moves;
  };
  const Case cases[] = {
      {1000, 2000, 0ms, true},
      {3000, 2000, 2999ms, false},
      {3000, 2000, 3000ms, true},
      {2000, 2000, 9000ms, false},
      {std::nullopt, 2000, 0ms, true},
      {2000, std::nullopt, 0ms, true},
      {std::nullopt, std::nullopt, 0ms, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.age.count());
    EXPECT_EQ(limit_split::cap_moves(c.next, c.current, t0, t0 + c.age), c.moves);
  }
}

TEST_F(AppTest, ChangedLimitRestartsHelpersOnlyOnceTheirJobsEnded) {
  store::Loaded loaded;
  for (std::uint64_t id = 1; id <= 3; ++id)
    // Nothing listens there: a job started again fails on its own.
    loaded.items.push_back(item(id, "http://127.0.0.1:1/v"));
  auto a = make(std::move(loaded));
  a->list.settings.speed_limit_on = true;
  a->list.settings.speed_limit_kb = 100;
  auto quick = run_scripted(*a, 1);
  auto slow = run_scripted(*a, 2);
  slow->ends_on_cancel = false;
  a->helper_starts(1);
  a->helper_starts(2);
  a->list.items[2].own_limit = 5000;  // a third helper started with its own limit
  run_scripted(*a, 3);
  a->helper_starts(3);

  // Unchanged limits restart nothing.
  a->apply_speed_limit();
  EXPECT_FALSE(quick->cancelled);
  EXPECT_TRUE(a->work.limit_restarts.empty());
  EXPECT_EQ(quick->limit, 100 * kKb);

  a->list.settings.speed_limit_kb = 200;
  a->apply_speed_limit();
  EXPECT_TRUE(quick->cancelled);
  EXPECT_TRUE(slow->cancelled);
  EXPECT_EQ(a->work.limit_restarts, (std::vector<std::uint64_t>{1, 2}));
  const std::string note = "Stopped: the speed limit changed; starting again with it";
  EXPECT_TRUE(noted(a->list.items[0], note));
  EXPECT_FALSE(noted(a->list.items[2], note));  // its own limit did not change

  // The first has ended and starts again with yt-dlp; the second still ends and waits for a
  // later frame.
  a->poll();
  a->limit_restart_tick();
  EXPECT_EQ(a->work.limit_restarts, std::vector<std::uint64_t>{2});
  EXPECT_EQ(a->list.items[0].status, model::Status::Downloading);
  EXPECT_TRUE(a->list.items[0].live && a->list.items[0].live->job.is_helper());
  EXPECT_TRUE(a->list.items[1].live);

  // A download removed while it waits leaves the list without being started.
  slow->next.state = dl::RunState::Stopped;
  a->poll();
  a->list.items.erase(a->list.items.begin() + 1);
  a->limit_restart_tick();
  EXPECT_TRUE(a->work.limit_restarts.empty());
  EXPECT_TRUE(jvr_test::eventually([&] {
    a->poll();
    return !a->list.items[0].live;
  }));
}

TEST_F(AppTest, HelperRateIsItsLimitWithinItsShareOfTheLimiter) {
  store::Loaded loaded;
  for (std::uint64_t id = 1; id <= 3; ++id)
    loaded.items.push_back(item(id, "https://a.example/v"));
  auto a = make(std::move(loaded));
  run_scripted(*a, 2);
  run_scripted(*a, 3);
  struct Case {
    const char* what;
    std::uint64_t limiter;
    bool limit_on;
    std::optional<std::uint64_t> own;
    std::optional<std::uint64_t> rate;
  };
  const Case cases[] = {
      {"nothing limits it", 0, false, std::nullopt, std::nullopt},
      {"the setting", 0, true, std::nullopt, 10 * kKb},
      {"its own limit wins", 0, true, 3000, 3000},
      {"a third of the limiter", 90'000, false, std::nullopt, 30'000},
      {"the smaller of both", 90'000, true, std::nullopt, 10 * kKb},
      {"a share is at least 1 KB/s", 600, false, std::nullopt, 1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    a->work.limiter->set(c.limiter);
    a->list.settings.speed_limit_on = c.limit_on;
    a->list.settings.speed_limit_kb = 10;
    a->list.items[0].own_limit = c.own;
    EXPECT_EQ(a->helper_rate(1), c.rate);
  }
  // A limit chosen in the progress window stands in for the own limit, even "none".
  a->work.limiter->set(0);
  a->list.settings.speed_limit_on = true;
  a->list.items[0].own_limit = 3000;
  a->work.limit_overrides[1] = std::nullopt;
  EXPECT_EQ(a->limits_for(1).first, 10 * kKb);
  a->work.limit_overrides[1] = 777;
  EXPECT_EQ(a->helper_rate(1), 777u);
}

TEST_F(AppTest, AStartUnderTheGlobalLimitRestartsHelpersWhoseShareDropped) {
  store::Loaded loaded;
  for (std::uint64_t id = 1; id <= 3; ++id)
    loaded.items.push_back(item(id, "https://a.example/v"));
  auto a = make(std::move(loaded));
  const auto first = run_scripted(*a, 1);
  const auto second = run_scripted(*a, 2);
  a->work.limiter->set(90'000);
  a->work.helper_shares[1] = 45'000;
  a->work.helper_shares[2] = 30'000;
  run_scripted(*a, 3);
  reshare_global_limit(*a, 3);
  EXPECT_TRUE(first->cancelled) << "a third of 90,000 is below the half it started with";
  EXPECT_FALSE(second->cancelled) << "its share stays what it started with";
  EXPECT_EQ(a->work.limit_restarts, std::vector<std::uint64_t>{1});
}

TEST_F(AppTest, GlobalLimitAppliesOnlyWhileTheUserIsPresentWhenAsked) {
  auto a = make();
  std::optional<std::chrono::milliseconds> idle;
  a->frames.input_age = [&] { return idle; };
  struct Case {
    const char* what;
    bool on;
    bool only_active;
    std::optional<std::chrono::milliseconds> idle;
    std::uint64_t limiter;
    std::optional<std::uint64_t> torrent;
  };
  const Case cases[] = {
      {"off", false, false, std::nullopt, 0, std::nullopt},
      {"on", true, false, 10min, 500 * kKb, 500 * kKb},
      {"present", true, true, 59'999ms, 500 * kKb, 500 * kKb},
      {"away for a minute", true, true, 60'000ms, 0, std::nullopt},
      {"input time unknown", true, true, std::nullopt, 500 * kKb, 500 * kKb},
      {"back", true, true, 10ms, 500 * kKb, 500 * kKb},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    a->list.settings.global_limit_on = c.on;
    a->list.settings.global_only_active = c.only_active;
    a->list.settings.global_limit_kb = 500;
    idle = c.idle;
    a->apply_global_limit(Clock::now());
    EXPECT_EQ(a->work.limiter->get(), c.limiter);
    EXPECT_EQ(a->frames.torrent_cap, c.torrent);
  }
}

// Bytes of the running job now, and when they were read; the instants bracket the read so that
// the window is never shorter than the one the bytes arrived in.
struct Reading {
  Clock::time_point before;
  Clock::time_point after;
  std::uint64_t bytes = 0;
};

Reading read_bytes(model::Item& row) {
  Reading r;
  r.before = Clock::now();
  r.bytes = row.live->job.snapshot(row.url).downloaded;
  r.after = Clock::now();
  return r;
}

// A limit changed while the download runs: in the window that follows, the download never
// goes faster than the new limit (the limiter's promise, with one buffer of slack), and a
// raised limit lets it go faster than the old one allowed. The precise rate lives in bench/.
TEST_F(AppTest, ALimitChangedWhileRunningIsFollowed) {
  jvr_test::TempDir tmp;
  jvr_test::HttpServer server;
  jvr_test::FileResource file;
  file.body = jvr_test::Body::pattern(256 * 1024 * 1024);
  server.on_file("/big.bin", file);
  store::Loaded loaded;
  loaded.items = {model::Item::make(1, *jvr_engine::url::Url::parse(server.url("/big.bin")),
                                    tmp / "big.bin", model::Category{})};
  auto a = make(std::move(loaded), std::make_shared<jvr_engine::rt::Runtime>(2));
  a->list.settings.max_connections = 1;
  a->list.settings.speed_limit_on = true;
  a->list.settings.speed_limit_kb = 2048;
  a->start(1, false);
  ASSERT_TRUE(a->list.items[0].live) << a->list.items[0].error.value_or("");
  model::Item& row = a->list.items[0];

  const auto window = [&](std::uint64_t limit) {
    // Followed within a second; the window after that is what counts.
    std::this_thread::sleep_for(1s);
    const Reading first = read_bytes(row);
    std::this_thread::sleep_for(5s);
    const Reading last = read_bytes(row);
    const double longest = std::chrono::duration<double>(last.after - first.before).count();
    const double bytes = static_cast<double>(last.bytes - first.bytes);
    // The count moves a whole buffer at a time, so each end of the window may hold one more.
    EXPECT_LE(bytes, 1.05 * static_cast<double>(limit) * longest + 2 * kSlack) << "limit " << limit;
    return bytes / longest;
  };

  a->list.settings.speed_limit_kb = 512;
  a->apply_speed_limit();
  const double slow = window(512 * kKb);

  a->list.settings.speed_limit_kb = 4096;
  a->apply_speed_limit();
  const double fast = window(4096 * kKb);
  EXPECT_GT(fast, 1.05 * 512 * kKb + kSlack / 5.0) << "slow " << slow;

  row.live->job.cancel();
  const auto deadline = Clock::now() + 120s;
  while (a->list.items[0].live && Clock::now() < deadline) {
    a->poll();
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_FALSE(a->list.items[0].live);
}

}  // namespace
}  // namespace skerrydownloadmanager::app
