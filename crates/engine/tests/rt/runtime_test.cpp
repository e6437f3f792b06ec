#include "jvr_engine/rt/runtime.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

#include "jvr_crash/logs/fault.hpp"
#include "jvr_crash/logs/logs.hpp"
#include "jvr_test/temp_dir.hpp"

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

// Whether the log holds a line with the place and the text of what was thrown.
bool logged(const jvr_test::TempDir& data, std::string_view place, std::string_view what) {
  jvr_crash::logs::flush(std::chrono::seconds(60));
  for (const std::string& line : jvr_crash::logs::tail(data.path(), "jvr", 100)) {
    if (line.find(std::string(place) + ": ended by an exception: " + std::string(what)) !=
        std::string::npos)
      return true;
  }
  std::fprintf(stderr, "no line of %.*s\n", static_cast<int>(place.size()), place.data());
  return false;
}

// A handler that throws on each of the runtime's threads, then a task that throws on its own:
// true when the threads each took the next work and every fault was logged with its place.
bool faults_are_logged_and_threads_run_on() {
  const jvr_test::TempDir data;
  jvr_crash::logs::init(data.path(), "jvr");
  Runtime rt(1, 1, 1);
  rt.run_lanes();
  struct Case {
    std::string_view place;
    asio::any_io_executor on;
  };
  const Case cases[] = {{"jvr-runtime", rt.executor()},
                        {"jvr-lane", rt.lanes().front()},
                        {"jvr-blocking", rt.blocking_pool().get_executor()}};
  bool ok = true;
  for (const Case& c : cases) {
    asio::post(c.on, [] {
      throw std::system_error(std::make_error_code(std::errc::too_many_files_open));
    });
    std::promise<void> after;
    asio::post(c.on, [&after] { after.set_value(); });
    const bool ran_on =
        after.get_future().wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    ok = ran_on && logged(data, c.place, "Too many open files") && ok;
  }
  std::promise<void> told;
  auto throwing = []() -> asio::awaitable<void> {
    co_await jvr_engine::rt::sleep_for(std::chrono::milliseconds(1));
    throw std::runtime_error("a task's own fault");
  };
  kiln_tasks::spawn(rt.executor(), "rt test task", throwing(),
                    [&told](const kiln_tasks::Fault& fault) {
                      jvr_crash::logs::log_fault(fault);
                      told.set_value();
                    });
  ok = told.get_future().wait_for(std::chrono::seconds(60)) == std::future_status::ready &&
       logged(data, "rt test task", "a task's own fault") && ok;
  return rt.block_on(slow_value(std::chrono::milliseconds(1), 3)) == 3 && ok;
}

// One bad handler or task ends neither the program nor its thread. In a process of its own:
// the log is set up once per process.
TEST(Runtime, WhatAHandlerOrATaskThrowsIsLoggedAndTheThreadsRunOn) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(faults_are_logged_and_threads_run_on() ? 0 : 1),
              ::testing::ExitedWithCode(0), "");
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
