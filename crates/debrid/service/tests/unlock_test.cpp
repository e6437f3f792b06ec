// Unlocking a link through each service, with the engine's unlocker the registry hands out.

#include <gtest/gtest.h>

#include <asio/bind_cancellation_slot.hpp>
#include <asio/cancellation_signal.hpp>
#include <asio/co_spawn.hpp>
#include <asio/post.hpp>
#include <asio/strand.hpp>
#include <asio/use_future.hpp>
#include <future>
#include <mutex>

#include "jvr_debrid/debrid.hpp"
#include "service_fixture.hpp"

namespace jvr_debrid {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;
using jvr_engine::unlock::UnlockResult;
using jvr_engine::url::Url;

// Parsed at start-up and dereferenced unchecked, so it must stay a valid address. Every unlocker
// and every unlock here uses it, so its host has to be in the host list a service gives, or
// unlocker_for hands out nothing.
const Url kFile = *Url::parse("https://filehost.test/x");

// A test scripts the replies, gets an unlocker, runs it on the runtime's threads and then compares
// the result with the requests sent. Waits run on a clock that the test moves by hand. The
// callbacks write to the fixture from other threads, hence the lock.
class Unlocking : public testing::ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    // A skip raised in the base SetUp returns only from that function, so this one has to stop by
    // itself.
    if (IsSkipped()) return;
    stand_in.script(Json::parse(jvr_test::read_file(JVR_DEBRID_TEST_DATA "/unlock.json")));
  }
  // The account's unlocker, as the registry hands it out once its host list arrived.
  std::shared_ptr<AccountUnlocker> unlocker(ServiceKind kind, Credential credential) {
    // A new id each time: an unchanged id and credential would keep the earlier session.
    debrid.set_accounts({Account{std::move(credential), ++id, kind}}, http);
    // The hosts have to arrive before unlocker_for is asked, since it chooses by them.
    EXPECT_TRUE(run(debrid.refresh_hosts()));
    // Taken after the refresh, so that calls() starts at the first request of the unlock. A second
    // unlocker() in the same test moves the mark again.
    before = stand_in.calls().size();
    return debrid.unlocker_for(kFile);
  }
  std::shared_ptr<AccountUnlocker> unlocker(ServiceKind kind) {
    return unlocker(kind, Credential(Credential::Token{"tok"}));
  }
  // The unlocker stays held while its unlock runs, as the engine's run holds it.
  std::future<UnlockResult> start(const std::shared_ptr<AccountUnlocker>& u) {
    // Tests pass a temporary, as in start(unlocker(...)), which dies at the end of that statement
    // while the coroutine still uses the object.
    held = u;
    auto report = [this](std::string_view text, std::optional<float> fraction) {
      std::lock_guard guard(lock);
      reports.emplace_back(std::string(text), fraction);
    };
    auto keep = [this](const jvr_engine::unlock::Kept& k) {
      std::lock_guard guard(lock);
      kept.push_back(k);
    };
    // The result arrives through a future, so the test thread stays free to move the clock or
    // cancel in the meantime.
    return asio::co_spawn(strand, u->unlock_keeping(kFile, report, keep),
                          asio::bind_cancellation_slot(cancel.slot(), asio::use_future));
  }
  // Blocks until the unlock ends, so it suits only replies that cause no wait: nobody would
  // advance the clock.
  UnlockResult unlock(const std::shared_ptr<AccountUnlocker>& u) { return start(u).get(); }
  // The requests of the unlock, its host list left out.
  std::vector<jvr_test::DebridCall> calls() const {
    auto all = stand_in.calls();
    return {all.begin() + static_cast<std::ptrdiff_t>(before), all.end()};
  }

  Debrid debrid;
  std::shared_ptr<AccountUnlocker> held;
  std::uint64_t id = 0;
  // Unlocks run here and the cancellation is posted here, so the two never touch the signal at the
  // same time.
  asio::strand<asio::any_io_executor> strand = asio::make_strand(runtime.executor());
  std::size_t before = 0;
  asio::cancellation_signal cancel;
  std::mutex lock;
  std::vector<std::pair<std::string, std::optional<float>>> reports;
  std::vector<jvr_engine::unlock::Kept> kept;  // what the unlocks told they made
};

TEST_F(Unlocking, RealDebridGivesTheLinkWithItsNameSizeAndConnections) {
  stand_in.script(Json::parse(R"({"POST /realdebrid/rest/1.0/unrestrict/link": {"body": {
      "download": "https://dl.test/a.bin", "filename": "a.bin", "filesize": 1234, "chunks": 16}}})"));
  auto u = unlocker(ServiceKind::RealDebrid);
  ASSERT_TRUE(u);
  EXPECT_EQ(u->name(), "Real-Debrid");
  EXPECT_EQ(u->debug(), "AccountUnlocker(Real-Debrid)");
  const auto done = unlock(u);
  // There are three outcomes: an error, a success without a link (the service does not take this
  // host) and a success with a link. Both levels are checked before the link is read.
  ASSERT_TRUE(done && *done);
  EXPECT_EQ((*done)->url.str(), "https://dl.test/a.bin");
  EXPECT_EQ((*done)->name, "a.bin");
  EXPECT_EQ((*done)->size, 1234u);
  EXPECT_EQ((*done)->connections, 16u);
  ASSERT_EQ(calls().size(), 1u);
  EXPECT_EQ(calls()[0].body, "link=https%3A%2F%2Ffilehost.test%2Fx&remote=0");
  EXPECT_EQ(calls()[0].authorization, "Bearer tok");
  // Two reasons for no unlocker: a host outside the list, and a listed host under a scheme other
  // than the web's.
  EXPECT_FALSE(debrid.unlocker_for(*Url::parse("https://other.test/x")));
  EXPECT_FALSE(debrid.unlocker_for(*Url::parse("ftp://filehost.test/x")));
}

TEST_F(Unlocking, AHostTheServiceRefusesIsNoUnlockButLaterFaultsAre) {
  // An array gives its replies in turn, one per request, while a single object answers every time.
  stand_in.script(Json::parse(R"({
      "POST /realdebrid/rest/1.0/unrestrict/link": {"status": 400, "body": {"error_code": 16}},
      "POST /alldebrid/v4/link/unlock": [
        {"body": {"status": "error", "error": {"code": "LINK_HOST_NOT_SUPPORTED"}}},
        {"body": {"status": "success", "data": {"delayed": 5}}}],
      "POST /alldebrid/v4/link/delayed": {"body": {"status": "error", "error": {"code": "LINK_HOST_NOT_SUPPORTED"}}}})"));
  const auto refused = unlock(unlocker(ServiceKind::RealDebrid));
  ASSERT_TRUE(refused);
  EXPECT_FALSE(*refused);
  auto all = unlocker(ServiceKind::AllDebrid);
  const auto untaken = unlock(all);
  ASSERT_TRUE(untaken);
  EXPECT_FALSE(*untaken);
  // The same unlocker again, now at the second scripted reply. The service has accepted the link
  // and given a delayed id, so the same error code from the poll is a real failure and no longer
  // means "not my host".
  const auto later = unlock(all);
  // The message is built only when the assertion fails, that is when a value is there, so reading
  // *later is valid.
  ASSERT_FALSE(later) << (*later ? (*later)->url.str() : "none");
  EXPECT_EQ(later.error().debug(), "Other(\"this file host isn't supported\")");
}

TEST_F(Unlocking, AllDebridPollsADelayedLinkAndReportsTheWait) {
  // The first reply has both a link and a delayed id. The id wins: early.test is never returned,
  // but the file name is kept, as the last poll brings none.
  stand_in.script(Json::parse(R"({
      "POST /alldebrid/v4/link/unlock": {"body": {"status": "success",
          "data": {"link": "https://early.test/x", "filename": "f.bin", "delayed": 77}}},
      "POST /alldebrid/v4/link/delayed": [
        {"body": {"status": "success", "data": {"status": 0, "time_left": 30}}},
        {"body": {"status": "success", "data": {"status": 1, "time_left": -20}}},
        {"body": {"status": "success", "data": {"status": 2, "link": "http://127.0.0.1:8080/f.bin"}}}]})"));
  auto waiting = start(unlocker(ServiceKind::AllDebrid));
  // The clock may move only once the unlock is asleep; a wait begun after the move would not be
  // ended by it.
  ASSERT_TRUE(clock->await_sleepers(1, 30s));
  EXPECT_EQ(clock->waits(), std::vector<jvr_engine::rt::Clock::duration>{7s});
  clock->advance(7s);
  // Waits for the second sleep by its length, so the finished 7 s one cannot be taken for it. A
  // time left of -20 gives a 5 s wait and is reported as 0 s.
  ASSERT_TRUE(clock->await_wait_of(5s, 30s));
  EXPECT_EQ(clock->waits(), std::vector<jvr_engine::rt::Clock::duration>{5s});
  clock->advance(5s);
  const auto done = waiting.get();
  ASSERT_TRUE(done && *done) << (done ? "none" : done.error().debug());
  EXPECT_EQ((*done)->url.str(), "http://127.0.0.1:8080/f.bin");
  EXPECT_EQ((*done)->name, "f.bin");
  const std::vector<std::pair<std::string, std::optional<float>>> said = {
      {"AllDebrid is preparing the link (about 30 s)", std::nullopt},
      {"AllDebrid is preparing the link (about 0 s)", std::nullopt}};
  EXPECT_EQ(reports, said);
  const auto sent = calls();
  // One unlock request and three polls, with status 0, 1 and 2; only the first two cause a wait
  // and a report.
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[1].body, "id=77");
  EXPECT_EQ(sent[1].authorization, "Bearer tok");
}

TEST_F(Unlocking, AllDebridsWaitsEndAtTheDeadline) {
  stand_in.script(Json::parse(R"({
      "POST /alldebrid/v4/link/unlock": {"body": {"status": "success", "data": {"delayed": 1}}},
      "POST /alldebrid/v4/link/delayed": {"body": {"status": "success", "data": {"status": 0, "time_left": 4000}}}})"));
  auto waiting = start(unlocker(ServiceKind::AllDebrid));
  ASSERT_TRUE(clock->await_sleepers(1, 30s));
  // The service says 4000 s, but the wait is cut to 600 s. One last poll follows, which makes
  // three requests, and then the unlock gives up with ServiceDown.
  EXPECT_EQ(clock->waits(), std::vector<jvr_engine::rt::Clock::duration>{600s});
  clock->advance(600s);
  EXPECT_EQ(waiting.get().error().debug(), "ServiceDown");
  EXPECT_EQ(calls().size(), 3u);
}

TEST_F(Unlocking, ACancelledWaitEndsWithoutAnotherRequest) {
  stand_in.script(Json::parse(R"({
      "POST /alldebrid/v4/link/unlock": {"body": {"status": "success", "data": {"delayed": 1}}},
      "POST /alldebrid/v4/link/delayed": {"body": {"status": "success", "data": {"status": 0, "time_left": 8}}}})"));
  auto waiting = start(unlocker(ServiceKind::AllDebrid));
  ASSERT_TRUE(clock->await_sleepers(1, 30s));
  // A cancellation signal is not thread-safe, so it is emitted on the unlock's own strand. The
  // type includes terminal, the only kind a spawned coroutine accepts by default.
  asio::post(strand, [this] { cancel.emit(asio::cancellation_type::all); });
  // The stop comes back as an ordinary error value; get() does not throw.
  EXPECT_EQ(waiting.get().error().debug(), "Other(\"cancelled\")");
  EXPECT_EQ(calls().size(), 2u);
}

TEST_F(Unlocking, PremiumizeTakesExactlyOneEntry) {
  // The name is the last part of the path: "a/b/c.bin" gives "c.bin", while "a/" ends in an empty
  // part and gives no name. Two entries are refused, as nothing tells which one is meant.
  stand_in.script(Json::parse(R"({"POST /premiumize/api/transfer/directdl": [
      {"body": {"status": "success", "content": [{"path": "a/b/c.bin", "size": 9, "link": "https://dl.test/c"}]}},
      {"body": {"status": "success", "content": [{"path": "a/", "link": "https://dl.test/c"}]}},
      {"body": {"status": "success", "content": [{"link": "https://dl.test/c"}, {"link": "https://dl.test/d"}]}}]})"));
  auto u = unlocker(ServiceKind::Premiumize, Credential(Credential::Token{"pm"}));
  const auto one = unlock(u);
  ASSERT_TRUE(one && *one);
  EXPECT_EQ((*one)->name, "c.bin");
  EXPECT_EQ((*one)->size, 9u);
  EXPECT_EQ(calls()[0].body, "src=https%3A%2F%2Ffilehost.test%2Fx");
  const auto nameless = unlock(u);
  ASSERT_TRUE(nameless && *nameless);
  EXPECT_EQ((*nameless)->name, std::nullopt);
  EXPECT_EQ(unlock(u).error().debug(), "Other(\"the service gave no file for this link\")");
}

TEST_F(Unlocking, MegaDebridLinksAreCleanedAndOnlyWebAddressesCount) {
  // Spaces and quotes around the address are stripped before it is parsed. The file: address
  // parses too, but counts as no file at all.
  stand_in.script(Json::parse(R"({"POST /megadebrid/api.php?action=getLink": [
      {"body": {"response_code": "ok", "debridLink": "  \"http://127.0.0.1:8080/f\" "}},
      {"body": {"response_code": "ok", "debridLink": "file:///etc/passwd"}}]})"));
  auto u = unlocker(ServiceKind::MegaDebrid);
  const auto clean = unlock(u);
  ASSERT_TRUE(clean && *clean);
  EXPECT_EQ((*clean)->url.str(), "http://127.0.0.1:8080/f");
  EXPECT_EQ(calls()[0].body, "token=tok&link=https%3A%2F%2Ffilehost.test%2Fx");
  EXPECT_EQ(unlock(u).error().debug(), "Other(\"the service gave no file for this link\")");
}

TEST_F(Unlocking, TorBoxFetchesTheFileThenLinksItsOneFile) {
  // The list answers with an array or with a single object, and both are read. The blank
  // short_name is passed over for the last part of "dir/f.bin".
  stand_in.script(Json::parse(R"({
      "POST /torbox/v1/api/webdl/createwebdownload": {"body": {"success": true, "data": {"webdownload_id": 9}}},
      "GET /torbox/v1/api/webdl/mylist": [
        {"body": {"success": true, "data": [{"id": 9, "download_state": "Downloading", "progress": 0.47}]}},
        {"body": {"success": true, "data": [{"id": 9, "download_state": "downloading", "progress": 0.49}]}},
        {"body": {"success": true, "data": {"id": 9, "download_finished": true, "download_present": true,
                  "files": [{"id": 3, "name": "dir/f.bin", "short_name": " ", "size": 10}]}}}],
      "GET /torbox/v1/api/webdl/requestdl": {"body": {"success": true, "data": "https://dl.test/f.bin"}}})"));
  auto waiting = start(unlocker(ServiceKind::TorBox, Credential(Credential::Token{"tb-key"})));
  // Two unfinished polls, each followed by a 5 s sleep; the third finds the file ready.
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(clock->await_sleepers(1, 30s));
    // The web download is told of while the service still fetches: a run stopped now knows
    // what to delete.
    {
      // The unlock is still running here, so the list is read under the lock, unlike after get().
      std::lock_guard guard(lock);
      EXPECT_EQ(kept, (std::vector<jvr_engine::unlock::Kept>{{id, 9}}));
    }
    clock->advance(5s);
  }
  const auto done = waiting.get();
  ASSERT_TRUE(done && *done) << (done ? "none" : done.error().debug());
  EXPECT_EQ((*done)->url.str(), "https://dl.test/f.bin");
  EXPECT_EQ((*done)->name, "f.bin");
  EXPECT_EQ((*done)->size, 10u);
  // Progress is cut down to tens and the state put in lower case: 0.47 and 0.49 both read
  // "downloading, 40%", and an unchanged text is not reported twice.
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].first, "TorBox is fetching the file: downloading, 40%");
  const auto sent = calls();
  // One creation, three list polls and one link request.
  ASSERT_EQ(sent.size(), 5u);
  EXPECT_EQ(sent[1].query, "id=9&bypass_cache=true");
  EXPECT_EQ(sent[1].authorization, "Bearer tb-key");
  EXPECT_EQ(sent[4].query, "token=tb-key&web_id=9&file_id=3&redirect=false");
  // This request carries the token in its query instead of the header.
  EXPECT_EQ(sent[4].authorization, "");
  // Still one entry: the download is told of once, at its creation, and not again by the polls or
  // at the end.
  EXPECT_EQ(kept, (std::vector<jvr_engine::unlock::Kept>{{id, 9}}));
}

}  // namespace
}  // namespace jvr_debrid
