#include "jvr_engine/rt/async_mutex.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <vector>

#include "jvr_engine/rt/runtime.hpp"

namespace {

using jvr_engine::rt::AsyncMutex;
using jvr_engine::rt::Runtime;

TEST(AsyncMutex, HoldersTakeItInTurnAndATryNeverWaits) {
  Runtime rt(2);
  AsyncMutex mutex;
  auto held = mutex.try_lock();
  ASSERT_TRUE(held);
  EXPECT_FALSE(mutex.try_lock()) << "a second holder while the first holds it";

  // Three tasks wait for it; each finds no other inside while it holds it.
  std::atomic<int> inside{0};
  std::atomic<int> most{0};
  std::atomic<int> done{0};
  std::promise<void> all;
  auto task = [&]() -> asio::awaitable<void> {
    {
      auto guard = co_await mutex.lock();
      most = std::max(most.load(), ++inside);
      co_await jvr_engine::rt::sleep_for(std::chrono::milliseconds(5));
      --inside;
    }
    // Told only once this task's guard is gone, so that the mutex is free when the test goes on.
    if (++done == 3) all.set_value();
  };
  for (int i = 0; i < 3; ++i)
    asio::co_spawn(asio::make_strand(rt.context()), task(), asio::detached);
  EXPECT_EQ(done.load(), 0) << "a waiter went in while the mutex was held";
  held.reset();
  all.get_future().wait();
  EXPECT_EQ(most.load(), 1);

  // Free again once the last guard is gone; a moved guard releases once.
  auto first = mutex.try_lock();
  ASSERT_TRUE(first);
  auto moved = std::move(*first);
  first.reset();
  EXPECT_FALSE(mutex.try_lock());
  { auto gone = std::move(moved); }
  EXPECT_TRUE(mutex.try_lock());
}

}  // namespace
