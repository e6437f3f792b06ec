// The ask bridge against a stand-in controller on its own thread.
#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>
#include <atomic>
#include <chrono>
#include <thread>

#include "inner.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_test/temp_dir.hpp"
#include "routes.hpp"

namespace {

using namespace std::chrono_literals;

// Joins the ask bridge to a queue the test reads itself, and counts how often the bridge wakes the
// controller. The counter is atomic because the wake callback may run on a runtime thread.
struct Bridge {
  jvr_test::TempDir tmp;
  jvr_engine::rt::Runtime runtime{2, 2};
  std::atomic<int> wakes{0};
  std::optional<jvr_ipc::Receiver<jvr_ipc::Incoming>> controller;
  std::shared_ptr<jvr_remote::Inner> inner;

  Bridge() {
    auto [sender, receiver] = jvr_ipc::make_channel<jvr_ipc::Incoming>();
    controller.emplace(std::move(receiver));
    // The callback keeps `this`, so a Bridge must stay where it was built. `inner` is declared
    // last and therefore goes before the counter that the callback uses.
    inner = std::make_shared<jvr_remote::Inner>(
        runtime.executor(), jvr_ipc::Sink(std::move(sender), [this] { ++wakes; }), tmp.path());
  }

  std::future<jvr_http::Response> ask(std::string query) {
    jvr_ipc::Command command;
    command.query = std::move(query);
    const jvr_remote::http::State state{{}, inner, 0};
    return asio::co_spawn(
        runtime.executor(),
        [state, command]() -> asio::awaitable<jvr_http::Response> {
          auto asking = jvr_remote::http::ask(state, command);
          co_return co_await std::move(asking);
        },
        asio::use_future);
  }

  // The request as the controller takes it off its queue.
  std::optional<jvr_ipc::Incoming> take() {
    auto got = controller->recv_for(60s);
    if (!got) return std::nullopt;
    return std::move(*got);
  }
};

TEST(Ask, TheControllersLineIsTheAnswerAsItCame) {
  Bridge bridge;
  auto answer = bridge.ask("list");
  auto incoming = bridge.take();
  ASSERT_TRUE(incoming);
  // The test's command never sets this flag; the bridge does, so the controller can tell where a
  // request came from.
  EXPECT_TRUE(incoming->command.from_remote);
  EXPECT_EQ(incoming->command.query, "list");
  ASSERT_TRUE(incoming->reply);
  // Even a line that reports an error is answered with 200, since the bridge passes it on without
  // judging it.
  const std::string line = R"({"error":"the remote control is off","code":"remote-off"})";
  EXPECT_TRUE(incoming->reply->send(line));
  const auto response = answer.get();
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.body, line);
  ASSERT_TRUE(response.header("content-type"));
  EXPECT_EQ(*response.header("content-type"), "application/json");
  EXPECT_EQ(bridge.wakes.load(), 1);
}

TEST(Ask, NoLineWithinFiveSecondsIsNoAnswerAndALateLineIsDropped) {
  Bridge bridge;
  // Taken before the request starts, so the measured time can't come out shorter than the bridge's
  // own wait.
  const auto asked = std::chrono::steady_clock::now();
  auto answer = bridge.ask("list");
  // `incoming` has to stay alive through the wait: dropping its reply would end the request early,
  // as the next test shows.
  auto incoming = bridge.take();
  ASSERT_TRUE(incoming);
  const auto response = answer.get();
  EXPECT_GE(std::chrono::steady_clock::now() - asked, 5s);
  EXPECT_EQ(response.status, 503);
  EXPECT_EQ(response.body, R"({"error":"no answer","code":"no-answer"})");
  // Nobody waits for the reply any longer, and send() reports that with false.
  EXPECT_FALSE(incoming->reply->send("{}"));
}

TEST(Ask, AControllerThatIsGoneOrDropsTheReplyGivesNoAnswer) {
  {
    Bridge bridge;
    auto answer = bridge.ask("list");
    auto incoming = bridge.take();
    ASSERT_TRUE(incoming);
    // Destroying the reply without sending ends the wait with a 503.
    incoming->reply.reset();
    EXPECT_EQ(answer.get().status, 503);
  }
  {
    Bridge bridge;
    // With the receiving end gone the command can't be queued, so there is nothing to wake the
    // controller for.
    bridge.controller.reset();
    const auto response = bridge.ask("list").get();
    EXPECT_EQ(response.status, 503);
    EXPECT_EQ(bridge.wakes.load(), 0);
  }
}

}  // namespace
