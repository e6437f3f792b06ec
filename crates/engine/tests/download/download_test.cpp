/*
 * Drives a Download handle and its Shared state with hand-made run coroutines instead of real
 * transfers: they end at once, throw, or park until a stop token fires. Download::spawn puts a run
 * on an executor, wait() hands out its result, and the snapshot taken from Shared must tell of the
 * same ending. A stop_source serves either as the run's cancel signal or as a gate that a test
 * opens when the run may end. Tests use rt::Runtime for real threads and a bare io_context where
 * they must decide themselves when work moves on.
 */
#include "jvr_engine/download/download.hpp"

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <thread>

#include "download/cancellable.hpp"
#include "jvr_engine/rt/runtime.hpp"

namespace jvr_engine::download {
namespace {

using namespace std::chrono_literals;

std::shared_ptr<Shared> fresh_shared() {
  return std::make_shared<Shared>(*url::Url::parse("https://files.example/big.iso"));
}

RunResult failed_with(Error error) {
  return RunResult(std::unexpected(std::move(error)));
}

// Takes the result by value so that it lives in the coroutine frame; the body does not start until
// someone resumes it, and a reference could dangle by then.
asio::awaitable<RunResult> ends_with(RunResult result) {
  co_return result;
}

asio::awaitable<std::expected<void, Error>> sleep_forever() {
  // The expiry lies out of reach, so only cancellation ends the wait.
  asio::steady_timer timer(co_await asio::this_coro::executor,
                           asio::steady_timer::time_point::max());
  // With use_awaitable an aborted wait comes out as an exception, so a cancelled sleep never gets
  // to the co_return.
  co_await timer.async_wait(asio::use_awaitable);
  co_return std::expected<void, Error>();
}

// Ends only through the slot of the coroutine that awaits it, the way every wait of a real run
// does.
asio::awaitable<std::expected<void, Error>> forever() {
  auto sleeping = sleep_forever();
  auto giving_way = or_cancelled(std::move(sleeping));
  co_return co_await std::move(giving_way);
}

// A run that waits for the gate and then ends with the result.
asio::awaitable<RunResult> after(std::stop_token gate, RunResult result) {
  // The stop token is a one-way signal here: request_stop() on its source ends the wait. The error
  // this gives is dropped, because an opened gate means "go on" and not "cancelled".
  auto waiting = until_stopped(std::move(gate), forever());
  (void)co_await std::move(waiting);
  co_return result;
}

// A run that only ends through its cancellation token.
asio::awaitable<RunResult> until_cancelled(std::stop_token token) {
  auto waiting = until_stopped(std::move(token), forever());
  auto waited = co_await std::move(waiting);
  // Unlike after(), this passes the error of the stopped wait on; the tests expect it to be
  // Error::Cancelled.
  if (!waited) co_return RunResult(std::unexpected(std::move(waited.error())));
  co_return Outcome{};
}

// The co_return behind the throw is never reached, but it makes this a coroutine. Without it the
// exception would fly out of the call itself, before Download::spawn had a run to hold.
asio::awaitable<RunResult> breaks() {
  throw std::logic_error("the planner lost a segment");
  co_return Outcome{};
}

// The handle is taken by value and so stays alive while the wait is parked. got refers to the
// test's variable and stays empty until the wait has ended, which tells "still waiting" from every
// result.
asio::awaitable<void> wait_into(Download download, std::optional<RunResult>& got) {
  got = co_await std::move(download).wait();
}

// Runs the context's ready work until the task parks.
void settle(asio::io_context& context) {
  // An io_context that ran out of work counts as stopped, and poll() would then return at once
  // without running anything.
  context.restart();
  context.poll();
}

TEST(Download, TheEndOfTheRunGoesIntoTheSnapshotAndComesOutOfWait) {
  const Outcome done{"/downloads/big.iso", 4096};
  const Error full = Error::DiskFull{};
  struct Case {
    const char* name;
    // A factory, because an awaitable is move-only and runs once, while the cases sit in a const
    // array. It also lets the run listen to the stop_source made for its own case.
    std::function<asio::awaitable<RunResult>(std::stop_token)> run;
    bool cancel;
    RunResult result;
    RunState state;
    std::string event;
    // Empty for a cancelled run as well, although its result holds Error::Cancelled: a requested
    // stop shows as Stopped and not as a failure.
    std::optional<std::string> error_text;
    std::optional<Error> error;
    std::optional<std::filesystem::path> path;
  };
  const Case cases[] = {
      {"complete", [&](std::stop_token) { return ends_with(done); }, false, done,
       RunState::Complete, "Complete: /downloads/big.iso", std::nullopt, std::nullopt, done.path},
      {"failed", [&](std::stop_token) { return ends_with(failed_with(full)); }, false,
       failed_with(full), RunState::Failed, "Failed: " + full.text(), full.text(), full,
       std::nullopt},
      {"cancelled", [](std::stop_token token) { return until_cancelled(token); }, true,
       failed_with(Error::Cancelled{}), RunState::Stopped, "Stopped", std::nullopt, std::nullopt,
       std::nullopt},
  };
  rt::Runtime runtime(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto shared = fresh_shared();
    std::stop_source cancel;
    auto download = Download::spawn(runtime.executor(), shared, cancel, c.run(cancel.get_token()));
    // The stop may reach the run before its first step or when it is already parked; both must end
    // the same way.
    if (c.cancel) download.cancel();
    auto result = runtime.block_on(std::move(download).wait());
    EXPECT_EQ(result, c.result);

    auto snapshot = shared->snapshot();
    EXPECT_EQ(snapshot.state, c.state);
    ASSERT_EQ(snapshot.events.size(), 1u);
    EXPECT_EQ(snapshot.events[0].text, c.event);
    EXPECT_EQ(snapshot.error_text, c.error_text);
    EXPECT_EQ(snapshot.error, c.error);
    EXPECT_EQ(snapshot.path, c.path);
  }
}

// until_cancelled() never touches Shared, so these values hold whether or not a runtime thread has
// already started the run.
TEST(Download, ASnapshotRightAfterTheStartShowsNothingYet) {
  rt::Runtime runtime(2);
  auto shared = fresh_shared();
  std::stop_source cancel;
  auto download =
      Download::spawn(runtime.executor(), shared, cancel, until_cancelled(cancel.get_token()));
  auto snapshot = download.snapshot();
  EXPECT_EQ(snapshot.state, RunState::Starting);
  EXPECT_EQ(snapshot.url.str(), "https://files.example/big.iso");
  EXPECT_TRUE(snapshot.conns.empty());
  EXPECT_TRUE(snapshot.segments.empty());
  EXPECT_TRUE(snapshot.events.empty());
  EXPECT_EQ(snapshot.downloaded, 0u);
  EXPECT_EQ(snapshot.resumable, Resumable::NotKnown);
  EXPECT_EQ(snapshot.size, std::nullopt);
  download.cancel();
  EXPECT_EQ(runtime.block_on(std::move(download).wait()), failed_with(Error::Cancelled{}));
}

// What a run throws ends it failed with the fault's text, for its row and its waiter alike;
// nothing reaches the loop that runs it.
TEST(Download, AFaultInsideTheRunEndsItFailedWithTheFaultsText) {
  rt::Runtime runtime(2);
  auto shared = fresh_shared();
  auto download = Download::spawn(runtime.executor(), shared, {}, breaks());
  const RunResult got = runtime.block_on(std::move(download).wait());
  ASSERT_FALSE(got.has_value());
  EXPECT_TRUE(got.error().is<Error::Io>()) << got.error().text();
  EXPECT_NE(got.error().text().find("the planner lost a segment"), std::string::npos)
      << got.error().text();
  EXPECT_EQ(shared->snapshot().state, RunState::Failed);
}

// The waiter on a loop of its own: it finds the run ended, or it parks while the run goes on
// on another thread, and its loop keeps running while it is parked.
TEST(Download, WaitWorksFromAnotherLoopWhetherTheRunEndedOrNot) {
  const Outcome done{"/downloads/big.iso", 1};
  for (bool ended_first : {true, false}) {
    SCOPED_TRACE(ended_first ? "ended first" : "waiter first");
    asio::io_context runs;
    rt::Runtime runtime(2);
    asio::io_context waiters;
    std::stop_source gate;
    // In the first round the run sits on the runs loop, and runs.run() takes it to its end before
    // a waiter exists. In the second it is held by the gate on the runtime's threads, and
    // runs.run() finds no work and returns.
    auto download = ended_first
                        ? Download::spawn(runs.get_executor(), fresh_shared(), {}, ends_with(done))
                        : Download::spawn(runtime.executor(), fresh_shared(), {},
                                          after(gate.get_token(), done));
    runs.run();
    std::optional<RunResult> got;
    asio::co_spawn(waiters, wait_into(std::move(download), got), asio::detached);
    settle(waiters);
    // Opened later from another thread, so that the loop below has nothing else to keep it.
    std::jthread opener([&gate] {
      std::this_thread::sleep_for(20ms);
      gate.request_stop();
    });
    waiters.restart();
    // run_for() returns early once the loop has no work, so a parked waiter must count as work;
    // otherwise got would still be empty here. The 10 s only bound a hang.
    waiters.run_for(10s);  // ends once the waiter got its result
    EXPECT_EQ(got, RunResult(done));
  }
}

// A copied stop_source shares its stop state with the original, so the request reaches the run's
// token.
asio::awaitable<void> open_later(std::stop_source gate) {
  co_await rt::sleep_for(5ms);
  gate.request_stop();
}

asio::awaitable<RunResult> wait_opening(Download download, std::stop_source gate) {
  asio::co_spawn(asio::make_strand(co_await asio::this_coro::executor), open_later(gate),
                 asio::detached);
  co_return co_await std::move(download).wait();
}

TEST(Download, AWaiterOnAnotherStrandOfTheSameRuntimeGetsTheResult) {
  rt::Runtime runtime(4);
  const Outcome done{"/downloads/big.iso", 1};
  std::stop_source gate;
  auto download =
      Download::spawn(runtime.executor(), fresh_shared(), {}, after(gate.get_token(), done));
  EXPECT_EQ(runtime.block_on(wait_opening(std::move(download), gate)), RunResult(done));
}

TEST(Download, AWaitGivenUpByItsWaiterLeavesTheRunGoing) {
  rt::Runtime runtime(2);
  const Outcome done{"/downloads/big.iso", 1};
  std::stop_source gate;
  auto shared = fresh_shared();
  auto download = Download::spawn(runtime.executor(), shared, {}, after(gate.get_token(), done));
  // The gate is shut, so the 10 ms run out first. wait() consumed the handle, and from here on
  // only shared can tell how the run fares.
  auto gave_up = runtime.block_on(rt::with_timeout(std::move(download).wait(), 10ms));
  EXPECT_FALSE(gave_up.has_value());
  EXPECT_EQ(shared->snapshot().state, RunState::Starting);

  gate.request_stop();
  auto deadline = std::chrono::steady_clock::now() + 60s;
  while (shared->snapshot().state != RunState::Complete &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  EXPECT_EQ(shared->snapshot().state, RunState::Complete);
}

TEST(Download, EndedCompletesOnceTheRunEndedAndLeavesTheResultForWait) {
  rt::Runtime runtime(2);
  const Outcome done{"/downloads/big.iso", 1};
  std::stop_source gate;
  auto shared = fresh_shared();
  auto download = Download::spawn(runtime.executor(), shared, {}, after(gate.get_token(), done));
  // The run cannot end while the gate is shut: a given-up wait leaves it going.
  EXPECT_FALSE(runtime.block_on(rt::with_timeout(download.ended(), 10ms)));
  EXPECT_EQ(shared->snapshot().state, RunState::Starting);

  gate.request_stop();
  runtime.block_on(download.ended());
  EXPECT_EQ(shared->snapshot().state, RunState::Complete);
  // Once ended, it completes at once, as often as asked.
  runtime.block_on(download.ended());
  EXPECT_EQ(runtime.block_on(std::move(download).wait()), RunResult(done));
}

TEST(Download, DroppingTheHandleLetsTheRunGoOn) {
  asio::io_context context;
  std::stop_source gate;
  auto shared = fresh_shared();
  {
    auto download = Download::spawn(context.get_executor(), shared, {},
                                    after(gate.get_token(), Outcome{"/downloads/big.iso", 1}));
    // Lets the run start and park at the gate, so that the handle is dropped in the middle of a
    // run.
    settle(context);
  }
  gate.request_stop();
  context.restart();
  context.run_for(10s);
  EXPECT_EQ(shared->snapshot().state, RunState::Complete);
}

// The runtime that runs the task goes away before the run ended, whether or not the task ever
// started and whether the waiter was already parked.
TEST(Download, ARunTheRuntimeDroppedGivesCancelled) {
  struct Case {
    const char* name;
    bool started;
    bool waiter_first;
  };
  const Case cases[] = {
      {"never started", false, false},
      {"parked", true, false},
      {"parked with a waiter", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Held by pointer so that the loop can be destroyed at a chosen moment. Destroying an
    // io_context also destroys the handlers it still holds, started or not.
    auto context = std::make_unique<asio::io_context>();
    asio::io_context waiters;
    // Never asked to stop, so the Cancelled below can only come from the loss of the run.
    std::stop_source never;
    auto download = Download::spawn(context->get_executor(), fresh_shared(), never,
                                    until_cancelled(never.get_token()));
    if (c.started) settle(*context);
    std::optional<RunResult> got;
    asio::co_spawn(waiters, wait_into(std::move(download), got), asio::detached);
    if (c.waiter_first) settle(waiters);
    context.reset();
    waiters.restart();
    // A waiter that was not settled earlier takes its first step only now, when the run is already
    // gone.
    waiters.run_for(10s);
    EXPECT_EQ(got, failed_with(Error::Cancelled{}));
  }
}

}  // namespace
}  // namespace jvr_engine::download
