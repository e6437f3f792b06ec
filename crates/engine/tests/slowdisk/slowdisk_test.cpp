#include "jvr_engine/slowdisk/slowdisk.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace {

using namespace std::chrono_literals;
using jvr_engine::slowdisk::SlowDisk;

TEST(SlowDisk, WithoutARateWritesNeverWaitAndAFlushWaitsItsDelayAndEmptiesTheCache) {
  SlowDisk disk(0, 1'000, 30ms);
  int ran = 0;
  for (int i = 0; i < 3; ++i)
    disk.write(1'000'000, [&] { ++ran; });
  EXPECT_EQ(ran, 3);
  EXPECT_EQ(disk.stats().stalls, 0u);

  disk.backlog()->bytes = 5'000.0;
  disk.flush(false, [&] { ++ran; });
  EXPECT_EQ(ran, 4);
  EXPECT_EQ(disk.backlog()->bytes, 0.0);
  const auto stats = disk.stats();
  ASSERT_EQ(stats.flushes.size(), 1u);
  EXPECT_GE(stats.flushes[0], 30ms);
}

TEST(SlowDisk, AnEmptyCacheTakesABigWriteAtOnceAndTheNextWaitsForTheDrain) {
  SlowDisk disk(20'000, 1'000, 0ms);
  EXPECT_EQ(disk.room_in(5'000), std::nullopt);
  const auto wait = disk.room_in(500);
  ASSERT_TRUE(wait.has_value());
  EXPECT_GT(*wait, 0ms);
  EXPECT_LE(*wait, 225ms);                    // (5,000 + 500 - 1,000) bytes at 20,000 a second
  EXPECT_LE(disk.backlog()->bytes, 5'000.0);  // the refused write booked nothing

  bool ran = false;
  disk.write(500, [&] { ran = true; });
  EXPECT_TRUE(ran);
  EXPECT_LE(disk.backlog()->bytes, 1'000.0);
  const auto stats = disk.stats();
  EXPECT_EQ(stats.stalls, 1u);
  EXPECT_GT(stats.stalled, 0ms);
}

TEST(SlowDisk, AFlushWaitsForRunningWritesAndIsBookedAsEmpty) {
  SlowDisk disk(1'000'000'000, 1'000'000, 0ms);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> writing{false};
  std::atomic<bool> flushed{false};
  std::thread writer([&] {
    disk.write(10, [&] {
      writing = true;
      released.wait();
    });
  });
  while (!writing)
    std::this_thread::sleep_for(1ms);
  std::thread flusher([&] { disk.flush(false, [&] { flushed = true; }); });
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(flushed);
  release.set_value();
  flusher.join();
  writer.join();
  EXPECT_TRUE(flushed);
  EXPECT_EQ(disk.backlog()->bytes, 0.0);
}

TEST(SlowDisk, AnUrgentFlushWithoutARateDoesNotWaitForWrites) {
  SlowDisk disk(0, 0, 10s);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> writing{false};
  std::thread writer([&] {
    disk.write(10, [&] {
      writing = true;
      released.wait();
    });
  });
  while (!writing)
    std::this_thread::sleep_for(1ms);
  auto urgent = std::async(std::launch::async, [&] { disk.flush(true, [] {}); });
  const bool done = urgent.wait_for(30s) == std::future_status::ready;
  release.set_value();
  writer.join();
  urgent.wait();
  EXPECT_TRUE(done);
}

}  // namespace
