#include "jvr_engine/rt/runtime.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace {

using namespace std::chrono_literals;
using jvr_engine::rt::Runtime;

asio::awaitable<int> slow_value(std::chrono::milliseconds d, int v) {
  co_await jvr_engine::rt::sleep_for(d);
  co_return v;
}

TEST(Runtime, TimeoutsCancelTheSlowerSide) {
  Runtime rt(2);
  EXPECT_EQ(rt.block_on(jvr_engine::rt::with_timeout(slow_value(1ms, 7), 2s)), 7);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(rt.block_on(jvr_engine::rt::with_timeout(slow_value(10s, 7), 20ms)), std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_FALSE(rt.block_on(jvr_engine::rt::with_timeout(jvr_engine::rt::sleep_for(10s), 20ms)));
}

TEST(Runtime, BlockingWorkLeavesTheRuntimeThreadsFree) {
  Runtime rt(1, 2);
  std::atomic<bool> release{false};
  auto blocked = [&]() -> asio::awaitable<int> {
    co_return co_await jvr_engine::rt::blocking([&] {
      while (!release)
        std::this_thread::sleep_for(1ms);
      return 5;
    });
  };
  auto releaser = [&]() -> asio::awaitable<int> {
    co_await jvr_engine::rt::sleep_for(20ms);
    release = true;  // runs although the only runtime thread's task waits on a blocking worker
    co_return 1;
  };
  using namespace asio::experimental::awaitable_operators;
  auto both = [&]() -> asio::awaitable<int> {
    auto [a, b] = co_await (blocked() && releaser());
    co_return a + b;
  };
  EXPECT_EQ(rt.block_on(both()), 6);
}

// A lane's threads start on the first download that spreads its connections; work placed on a
// lane before that waits for them and is not lost, and each lane runs on a thread of its own.
TEST(Runtime, WorkPlacedOnALaneRunsOnceTheLanesStart) {
  Runtime rt(1, 1, 2);
  const auto& lanes = jvr_engine::rt::lanes();
  ASSERT_EQ(lanes.size(), 2u);
  std::promise<std::thread::id> first;
  std::promise<std::thread::id> second;
  asio::post(lanes[0], [&] { first.set_value(std::this_thread::get_id()); });
  jvr_engine::rt::run_lanes();
  jvr_engine::rt::run_lanes();
  asio::post(lanes[1], [&] { second.set_value(std::this_thread::get_id()); });
  auto on_first = first.get_future();
  auto on_second = second.get_future();
  ASSERT_EQ(on_first.wait_for(30s), std::future_status::ready);
  ASSERT_EQ(on_second.wait_for(30s), std::future_status::ready);
  const auto a = on_first.get();
  const auto b = on_second.get();
  EXPECT_NE(a, b);
  EXPECT_NE(a, std::this_thread::get_id());
  EXPECT_NE(b, std::this_thread::get_id());
}

TEST(Runtime, ExceptionsReachTheBlockingCaller) {
  Runtime rt(1);
  auto failing = []() -> asio::awaitable<int> {
    co_await jvr_engine::rt::sleep_for(1ms);
    throw std::runtime_error("boom");
  };
  EXPECT_THROW(rt.block_on(failing()), std::runtime_error);
}

}  // namespace
