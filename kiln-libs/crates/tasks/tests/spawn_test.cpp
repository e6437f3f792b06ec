/*
 * Checks where an exception ends up: with the fault handler of spawn, with the token of spawn_to,
 * or with the handler of keep_running. Each test queues work on its own io_context, where nothing
 * runs until the test's thread runs the context, and compares the results once the work is done.
 */
#include "kiln_tasks/spawn.hpp"

#include <gtest/gtest.h>

#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using kiln_tasks::Fault;

static_assert(!kiln_tasks::TakesTheFault<asio::detached_t, int>);
static_assert(kiln_tasks::TakesTheFault<asio::use_awaitable_t<>, int>);
static_assert(kiln_tasks::TakesTheFault<decltype(asio::use_future), int>);
// A handler that takes the int alone has no argument for the exception, so it does not qualify.
static_assert(!kiln_tasks::TakesTheFault<void (*)(int), int>);

asio::awaitable<int> failing(std::string why) {
  // The post suspends the task, so the throw comes in a later turn of the context and not in the
  // first step.
  co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
  throw std::runtime_error(why);
}

asio::awaitable<void> waiting_long() {
  // The hour is never waited out: the cancellation ends the wait, which then throws, and that is
  // the second fault the test expects.
  asio::steady_timer timer(co_await asio::this_coro::executor, std::chrono::hours(1));
  co_await timer.async_wait(asio::use_awaitable);
}

TEST(Spawn, WhatATaskThrowsReachesItsHandlerAndNotTheThreadThatRunsIt) {
  asio::io_context io;
  std::vector<Fault> faults;
  kiln_tasks::spawn(io, "kt task", failing("no descriptors"),
                    [&faults](const Fault& f) { faults.push_back(f); });
  asio::cancellation_signal cancel;
  kiln_tasks::spawn(io, "kt cancelled", waiting_long(), cancel.slot(),
                    [&faults](const Fault& f) { faults.push_back(f); });
  asio::post(io, [&cancel] { cancel.emit(asio::cancellation_type::terminal); });
  EXPECT_NO_THROW(io.run());
  ASSERT_EQ(faults.size(), 2u);
  EXPECT_EQ(faults[0].place.name(), "kt task");
  EXPECT_EQ(faults[0].text(), "ended by an exception: no descriptors");
  EXPECT_EQ(faults[1].place.name(), "kt cancelled");
}

TEST(Spawn, ATokenThatTakesTheFaultGetsTheExceptionAsTheOutcome) {
  asio::io_context io;
  std::optional<std::string> awaited;
  auto awaiting = [&]() -> asio::awaitable<void> {
    try {
      auto inner = kiln_tasks::spawn_to(io, failing("inner"), asio::use_awaitable);
      (void)co_await std::move(inner);
    } catch (const std::runtime_error& e) {
      awaited = e.what();
    }
  };
  std::optional<std::string> handled;
  kiln_tasks::spawn_to(io, failing("handed"), [&handled](std::exception_ptr thrown, int) {
    handled = kiln_tasks::what_of(thrown);
  });
  // The coroutine catches the inner error itself, so a fault told here would mean it had escaped.
  kiln_tasks::spawn(io, "kt awaiting", awaiting(), [](const Fault&) { FAIL(); });
  io.run();
  EXPECT_EQ(awaited, "inner");
  EXPECT_EQ(handled, "handed");
}

TEST(KeepRunning, AHandlerThatThrowsIsToldAndTheLoopRunsOn) {
  asio::io_context io;
  std::vector<std::string> told;
  bool after = false;
  asio::post(io,
             [] { throw std::system_error(std::make_error_code(std::errc::too_many_files_open)); });
  // This sits behind the throwing handler, so it runs only if the loop enters the context again
  // after the exception.
  asio::post(io, [&after] { after = true; });
  kiln_tasks::keep_running(io, "kt loop", [&told](const Fault& f) {
    told.push_back(std::string(f.place.name()) + ": " + f.text());
  });
  EXPECT_TRUE(after);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].rfind("kt loop: ended by an exception: ", 0), 0u) << told[0];
}

}  // namespace
