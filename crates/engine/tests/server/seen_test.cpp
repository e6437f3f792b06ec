#include "jvr_engine/server/seen.hpp"

#include <gtest/gtest.h>

#include <expected>
#include <string>

#include "jvr_engine/rt/runtime.hpp"
#include "jvr_engine/server/timing.hpp"

namespace jvr_engine::server {
namespace {

using namespace std::chrono_literals;
using dns::Attempt;

void answer(ServerSeen& seen, bool https) {
  seen.update([&](Seen& s) {
    s.answered = true;
    s.https = https;
    s.address = net::IpAddr::parse("192.0.2.7");
  });
}

TEST(ServerSeen, KeepsTheShortestConnectionAndHalvesItOverHttps) {
  ServerSeen seen;
  const ServerSeen shared = seen;  // copies share the record
  seen.connected_in(80ms);
  seen.connected_in(35ms);
  seen.connected_in(50ms);
  seen.connected_in(35ms);
  EXPECT_EQ(shared.seen().connect, std::chrono::nanoseconds(35ms));

  EXPECT_EQ(seen.get(), std::nullopt) << "no answer yet";
  answer(seen, true);
  ASSERT_TRUE(shared.get());
  EXPECT_EQ(shared.get()->rtt, std::chrono::nanoseconds(17500us));
  answer(seen, false);
  EXPECT_EQ(shared.get()->rtt, std::chrono::nanoseconds(35ms));
  seen.set_proxied(true);
  EXPECT_TRUE(shared.get()->proxied);
}

TEST(ServerSeen, NothingToShowWithoutTimeOrAddress) {
  ServerSeen seen;
  seen.update([](Seen& s) { s.answered = true; });
  EXPECT_EQ(seen.get(), std::nullopt);
  seen.update([](Seen& s) { s.address = net::IpAddr::parse("::1"); });
  ASSERT_TRUE(seen.get());
  EXPECT_EQ(seen.get()->rtt, std::nullopt);
  EXPECT_EQ(seen.get()->address, net::IpAddr::parse("::1"));
}

TEST(Timed, RecordsSuccessfulAttemptsOnlyWithoutTheirLookUp) {
  rt::Runtime runtime(1);
  ServerSeen seen;
  const Timed timed(seen);

  auto failing =
      timed.layer([](Attempt& attempt, int) -> asio::awaitable<std::expected<int, std::string>> {
        dns_spent(&attempt, 1ms);
        co_return std::unexpected(std::string("refused"));
      });
  auto result = runtime.block_on(failing(1));
  EXPECT_EQ(result, std::unexpected(std::string("refused")));
  EXPECT_EQ(seen.seen().connect, std::nullopt);

  auto connecting = timed.layer(
      [](Attempt& attempt, int value) -> asio::awaitable<std::expected<int, std::string>> {
        co_await rt::sleep_for(20ms);
        dns_spent(&attempt, 1h);  // a look-up longer than the whole attempt
        co_return value;
      });
  EXPECT_EQ(runtime.block_on(connecting(7)), 7);
  EXPECT_EQ(seen.seen().connect, std::chrono::nanoseconds(0));
}

}  // namespace
}  // namespace jvr_engine::server
