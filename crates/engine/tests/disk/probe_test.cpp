#include "jvr_engine/disk/probe.hpp"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>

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
