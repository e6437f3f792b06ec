// The per-service budgets and pauses, on the test's clock.

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>
#include <future>

#include "jvr_debrid/debrid.hpp"
#include "jvr_debrid/torbox.hpp"
#include "jvr_test/ports.hpp"
#include "service_fixture.hpp"

namespace jvr_debrid {
namespace {

using namespace std::chrono_literals;

// Gives Real-Debrid and AllDebrid a plain successful answer, so a test can spend one service's
// budget and use the other to show that it is untouched. Tests replace single routes where they
// need a different answer.
class Budgets : public testing::ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    // A skip in the base SetUp returns from that function only; this one has to stop by itself.
    if (IsSkipped()) return;
    stand_in.script(nlohmann::json::parse(R"({
        "GET /realdebrid/rest/1.0/user": {"body": {}},
        "GET /alldebrid/v4/user": {"body": {"status": "success", "data": {}}}})"));
  }
  Request user(ServiceKind kind) const {
    return kind == ServiceKind::RealDebrid ? http->get(*services.real_debrid.join("user"))
                                           : http->get(*services.alldebrid.join("v4/user"));
  }
  std::expected<Received, Fault> send(ServiceKind kind) {
    return run(http->send(kind, user(kind)));
  }
  // Starts the request without waiting for it. A request held back by its budget sleeps on the
  // test's clock, so the blocking send() would never return: the thread that waits is the one that
  // must move the clock.
  std::future<std::expected<Received, Fault>> send_later(ServiceKind kind) {
    return asio::co_spawn(runtime.executor(), http->send(kind, user(kind)), asio::use_future);
  }
};

// The 120 requests at second 0 fill the minute. The next one comes at second 20 and must wait
// until the first is 60 seconds old, which is 40 seconds more.
TEST_F(Budgets, TheRequestOverTheLimitLeavesAWindowAfterTheFirst) {
  const auto start = clock->now();
  for (int i = 0; i < 120; ++i)
    ASSERT_TRUE(send(ServiceKind::RealDebrid));
  clock->advance(20s);
  // Another service has its own budget.
  EXPECT_TRUE(send(ServiceKind::AllDebrid));
  auto waiting = send_later(ServiceKind::RealDebrid);
  // The request must be asleep before the clock moves, or it would work out its wait from the
  // later time.
  ASSERT_TRUE(clock->await_sleepers(1, 30s));
  EXPECT_EQ(clock->waits(), std::vector<jvr_engine::rt::Clock::duration>{40s});
  clock->advance(40s);
  ASSERT_TRUE(waiting.get());
  EXPECT_EQ(clock->now() - start, 60s);
  // 120 requests, one to AllDebrid and the delayed one.
  EXPECT_EQ(stand_in.calls().size(), 122u);
}

TEST_F(Budgets, TooManyRequestsPausesTheServiceForWhatItAsked) {
  // Answers are given in order, one per request that really arrives; a request refused by a pause
  // uses none up.
  stand_in.script(nlohmann::json::parse(R"({"GET /realdebrid/rest/1.0/user": [
      {"status": 429, "headers": {"Retry-After": "7"}},
      {"status": 429, "headers": {"Retry-After": "Fri, 31 Dec 1999 23:59:59 GMT"}},
      {"body": {}}]})"));
  auto first = send(ServiceKind::RealDebrid);
  ASSERT_TRUE(first);
  // The 429 that starts a pause is still delivered as an answer; the requests after it are the
  // ones refused.
  EXPECT_EQ(first->status, 429);
  EXPECT_EQ(first->retry_after, 7u);
  auto paused = send(ServiceKind::RealDebrid);
  ASSERT_FALSE(paused);
  EXPECT_EQ(paused.error().debug(), "Service(TooManyRequests(7s))");
  EXPECT_TRUE(send(ServiceKind::AllDebrid));
  clock->advance(6s);
  // The fault tells the time left, 7 - 6 = 1 second, not the original wait.
  EXPECT_EQ(send(ServiceKind::RealDebrid).error().debug(), "Service(TooManyRequests(1s))");
  clock->advance(1s);
  ASSERT_EQ(send(ServiceKind::RealDebrid)->status, 429);  // the date: a pause of 60 s
  clock->advance(59s);
  EXPECT_EQ(send(ServiceKind::RealDebrid).error().debug(), "Service(TooManyRequests(1s))");
  clock->advance(1s);
  EXPECT_EQ(send(ServiceKind::RealDebrid)->status, 200);
  // Three requests to Real-Debrid, at seconds 0, 7 and 67, and one to AllDebrid. The paused ones
  // never left.
  EXPECT_EQ(stand_in.calls().size(), 4u);
}

// ServiceDown and Unsupported must leave the service usable, so the first call succeeds although
// both were passed to pause(). Then the largest 64-bit wait checks the clamp.
TEST_F(Budgets, OnlyTooManyRequestsPausesAndItsWaitIsClamped) {
  http->pause(ServiceKind::TorBox, Fault(ServiceFault::ServiceDown{}));
  http->pause(ServiceKind::TorBox, Fault(Fault::Unsupported{}));
  stand_in.script(
      nlohmann::json::parse(R"({"GET /torbox/v1/api/user/me": {"body": {"success": true}}})"));
  EXPECT_TRUE(run(torbox::call(*http, http->get(torbox::url(services, "user/me")))));
  // A wait no clock can add stays a long pause instead of ending the program.
  http->pause(ServiceKind::TorBox, Fault(too_many(UINT64_MAX)));
  auto paused = run(torbox::call(*http, http->get(torbox::url(services, "user/me"))));
  ASSERT_FALSE(paused);
  // Checks the kind of fault alone, without fixing how long the clamped pause is.
  EXPECT_TRUE(paused.error().get_if<ServiceFault::TooManyRequests>());
}

// The pause belongs to the service, not to the account or its session: the first account's 429
// also holds back the second.
TEST_F(Budgets, TwoAccountsOfOneServiceShareThePause) {
  stand_in.script(nlohmann::json::parse(
      R"({"GET /alldebrid/v4/hosts/domains": {"status": 429, "headers": {"Retry-After": "30"}}})"));
  Debrid debrid;
  debrid.set_accounts({Account{Credential(Credential::Token{"one"}), 1, ServiceKind::AllDebrid},
                       Account{Credential(Credential::Token{"two"}), 2, ServiceKind::AllDebrid}},
                      http);
  const auto done = run(debrid.refresh_hosts());
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().second.debug(), "Service(TooManyRequests(30s))");
  // The second account met the pause and sent nothing.
  EXPECT_EQ(stand_in.calls().size(), 1u);
  // Still the full 30 seconds, as the test's clock has not moved.
  EXPECT_EQ(run(host_list(debrid.session(2))).error().debug(), "Service(TooManyRequests(30s))");
}

// Here the limit shows only once the answer is read: AllDebrid sends a 503, Premiumize an error
// code in the body. Neither states a wait, so the fault says none while the pause lasts 60
// seconds, of which 59 are left after one.
TEST_F(Budgets, AnAnswerReadAsTooManyRequestsAlsoPausesTheService) {
  stand_in.script(nlohmann::json::parse(R"({
      "GET /alldebrid/v4/hosts/domains": {"status": 503},
      "GET /premiumize/api/services/list": {"body": {"status": "error", "code": "rate_limit_reached"}}})"));
  Debrid debrid;
  debrid.set_accounts({Account{Credential(Credential::Token{"a"}), 1, ServiceKind::AllDebrid},
                       Account{Credential(Credential::Token{"p"}), 2, ServiceKind::Premiumize}},
                      http);
  EXPECT_EQ(run(debrid.refresh_hosts()).error().second.debug(), "Service(TooManyRequests(none))");
  clock->advance(1s);
  EXPECT_EQ(send(ServiceKind::AllDebrid).error().debug(), "Service(TooManyRequests(59s))");
  EXPECT_EQ(run(host_list(debrid.session(2))).error().debug(), "Service(TooManyRequests(59s))");
  // One call for each service; the later attempts met the pauses.
  EXPECT_EQ(stand_in.calls().size(), 2u);
}

TEST_F(Budgets, ARefusedConnectionIsServiceDownAndUsesASlot) {
  // A loopback port that was just found free, so connections to it are refused.
  auto nobody = make_http(*Services::below(
      "https://127.0.0.1:" + std::to_string(jvr_test::free_loopback_port()) + "/", "*.test"));
  const auto list = http->get(*nobody->services().premiumize.join("services/list"));
  // Failed connections count against the budget as well: 60 of them fill Premiumize's minute, and
  // the next request waits the full 60 seconds because the clock has stood still.
  for (int i = 0; i < 60; ++i) {
    auto refused = run(nobody->send(ServiceKind::Premiumize, list));
    ASSERT_FALSE(refused);
    ASSERT_EQ(refused.error().debug(), "Service(ServiceDown)");
  }
  auto waiting = asio::co_spawn(runtime.executor(), nobody->send(ServiceKind::Premiumize, list),
                                asio::use_future);
  ASSERT_TRUE(clock->await_sleepers(1, 30s));
  EXPECT_EQ(clock->waits(), std::vector<jvr_engine::rt::Clock::duration>{60s});
  clock->advance(60s);
  // After its wait the request is really tried, and refused like the others.
  EXPECT_EQ(waiting.get().error().debug(), "Service(ServiceDown)");
}

TEST_F(Budgets, AnswersOverSixteenMebibytesAreServiceDown) {
  // One byte over the limit, the smallest body that must be refused.
  stand_in.script({{"GET /realdebrid/rest/1.0/user", {{"body", std::string(kMaxBody + 1, 'x')}}}});
  EXPECT_EQ(send(ServiceKind::RealDebrid).error().debug(), "Service(ServiceDown)");
}

}  // namespace
}  // namespace jvr_debrid
