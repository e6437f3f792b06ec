#include "jvr_engine/disk/probe.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <optional>
#include <stdexcept>
#include <thread>

#include "jvr_engine/disk/bounded.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_test/temp_dir.hpp"

namespace jvr_engine::disk {
namespace {

using namespace std::chrono_literals;

TEST(Bounded, GivesUpOnWorkThatStalls) {
  rt::Runtime runtime(2, 2);
  std::promise<void> release;
  auto released = release.get_future().share();
  const auto result = runtime.block_on(bounded(50ms, [released] {
    released.wait();
    return 1;
  }));
  EXPECT_EQ(result, std::nullopt);
  release.set_value();  // the work finishes on its own before the pool closes
}

TEST(Bounded, CountsTheLimitFromWhenTheWorkStarts) {
  rt::Runtime runtime(2, 1);
  // The only blocking thread is busy for longer than the limit.
  asio::post(runtime.blocking_pool(), [] { std::this_thread::sleep_for(300ms); });
  EXPECT_EQ(runtime.block_on(bounded(100ms, [] { return 7; })), 7);
}

TEST(Bounded, WorkThatThrowsGivesNoResult) {
  rt::Runtime runtime(2, 1);
  const auto result = runtime.block_on(bounded(5s, []() -> int { throw std::runtime_error("x"); }));
  EXPECT_EQ(result, std::nullopt);
}

// The look-up and the work after it share one trip; the work runs once, with the look-up's
// value, or with none when the look-up failed or overran its limit.
TEST(BoundedThen, TheWorkRunsOnceWithWhatTheLookUpFoundInTime) {
  enum class LookUp { Answers, Throws, Stalls };
  struct Case {
    const char* name;
    LookUp look_up;
    std::chrono::milliseconds busy_pool;  // the only blocking thread is busy so long first
    std::chrono::milliseconds limit;
    std::optional<int> seen;
  };
  const Case cases[] = {
      {"answers in time", LookUp::Answers, 0ms, 5s, 7},
      {"throws", LookUp::Throws, 0ms, 5s, std::nullopt},
      {"stalls past the limit", LookUp::Stalls, 0ms, 50ms, std::nullopt},
      {"queued behind a busy pool for longer than the limit", LookUp::Answers, 300ms, 100ms, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::promise<void> release;
    auto released = release.get_future().share();
    std::atomic<int> runs{0};
    std::optional<int> seen;
    {
      // Two threads when the look-up stalls: the caller's own run of the work needs one.
      rt::Runtime runtime(2, c.look_up == LookUp::Stalls ? 2 : 1);
      if (c.busy_pool > 0ms) {
        asio::post(runtime.blocking_pool(), [d = c.busy_pool] { std::this_thread::sleep_for(d); });
      }
      auto look_up = [kind = c.look_up, released]() -> int {
        if (kind == LookUp::Throws) throw std::runtime_error("x");
        if (kind == LookUp::Stalls) released.wait();
        return 7;
      };
      auto then = [&runs](std::optional<int> found) {
        ++runs;
        return found;
      };
      seen = runtime.block_on(bounded_then(c.limit, std::move(look_up), std::move(then)));
      release.set_value();  // a stalled look-up ends before the pool closes
    }
    EXPECT_EQ(seen, c.seen);
    EXPECT_EQ(runs.load(), 1);
  }
}

TEST(Probe, FindsTheVolumeOfAFolderNotMadeYet) {
  rt::Runtime runtime(2, 1);
  jvr_test::TempDir dir;
  const auto probed = runtime.block_on(probe(dir / "later" / "file.iso"));
  const auto direct = volume_of(dir.path());
  ASSERT_TRUE(probed.has_value());
  ASSERT_TRUE(direct.has_value());
  EXPECT_EQ(probed->file_system, direct->file_system);
  EXPECT_NEAR(static_cast<double>(probed->free), static_cast<double>(direct->free),
              static_cast<double>(256ull << 20));
}

}  // namespace
}  // namespace jvr_engine::disk
