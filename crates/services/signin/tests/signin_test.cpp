// Signing a debrid account in: the workers against the stand-in service, off-screen.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "jvr_crash/logs/logs.hpp"
#include "jvr_debrid/check.hpp"
#include "jvr_test/debrid_stand_in.hpp"
#include "jvr_test/seeders.hpp"
#include "jvr_test/temp_dir.hpp"
#include "skerrydownloadmanager/debrid/signin.hpp"

namespace skerrydownloadmanager::debrid {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;
using jvr_debrid::Credential;
using jvr_debrid::ServiceKind;

TEST(StateText, NamesWhatTheServiceSaidOfPremium) {
  struct Case {
    std::optional<bool> premium;
    std::optional<std::int64_t> left;
    const char* text;
  };
  // The first two rows carry a time left that must not show, since premium is tested before it.
  // The last two stand on either side of one full day: 86399 / 86400 is 0 and 86400 / 86400 is 1.
  const Case cases[] = {
      {std::nullopt, 5, "the service doesn't say whether it is premium"},
      {false, 86400, "free account: links need premium"},
      {true, std::nullopt, "premium"},
      {true, 86399, "premium, 0 days left"},
      {true, 86400, "premium, 1 days left"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(state_text(jvr_debrid::AccountStatus{"", c.premium, c.left}), c.text);
  }
}

#ifdef JVR_TEST_HOOKS
// Runs the real workers against a scripted local service. A test scripts the answers, starts a
// sign-in with a recorder as its repaint, waits in ended, then compares the final state, the
// recorded states and the requests the service received.
class SigningIn : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test's body from running, so a machine without nginx reports
    // skipped tests and not failed ones.
    if (!jvr_test::DebridStandIn::available()) GTEST_SKIP() << "needs nginx";
    ASSERT_TRUE(stand_in.up());
    base.emplace("JVR_TEST_DEBRID_BASE", stand_in.base().c_str());
    trust.emplace("SSL_CERT_FILE", stand_in.ca_file().c_str());
    // The log goes to the test's own folder, where the browser test reads it back.
    jvr_crash::logs::init(data.path(), "signin");
  }

  // Every state the worker set, as the window's repaint would read it.
  tk::RepaintHandle recorder(const SignIn& signin) {
    auto waker = std::make_shared<tk::RepaintHandle::Waker>();
    // Holds a copy of the SignIn, which shares the state with the test's own, so each wake reads
    // what was just written. Taking lock before the state's mutex is fine as long as the writer
    // has released the latter before it asks for a frame.
    waker->wake = [this, signin](std::chrono::milliseconds) {
      std::lock_guard guard(lock);
      seen.push_back(signin.state());
    };
    return tk::RepaintHandle(waker);
  }
  // The state once the worker has ended (Done, Failed or Idle after another state).
  SignInState ended(const SignIn& signin) {
    // A new SignIn is Idle before anything has run, so Idle counts as an end only once more than
    // one state was recorded. When the wait runs out, the current state is still returned and the
    // caller's own checks show what it was.
    EXPECT_TRUE(jvr_test::eventually([&] {
      const SignInState s = signin.state();
      return s.get_if<SignInState::Done>() || s.get_if<SignInState::Failed>() ||
             (s.get_if<SignInState::Idle>() && seen_count() > 1);
    }));
    return signin.state();
  }
  std::size_t seen_count() {
    std::lock_guard guard(lock);
    return seen.size();
  }
  std::vector<jvr_test::DebridCall> calls_to(const std::string& path) const {
    std::vector<jvr_test::DebridCall> out;
    for (const auto& call : stand_in.calls()) {
      if (call.path == path) out.push_back(call);
    }
    return out;
  }
  // The fixed text for any other state makes a failed comparison readable where there is no
  // message to show.
  static std::string failure(const SignInState& state) {
    const auto* failed = state.get_if<SignInState::Failed>();
    return failed ? failed->message : "(not failed)";
  }

  // Off-screen, every service's pages on real-debrid.test.
  jvr_test::ScopedEnv offscreen{"JVR_OFFSCREEN", "1"};
  jvr_test::ScopedEnv pages{"JVR_TEST_DEBRID_PAGES", "real-debrid.test"};
  // Declared before the two variables that point at it: members go in reverse order, so the
  // environment is restored before the service stops.
  jvr_test::DebridStandIn stand_in;
  std::optional<jvr_test::ScopedEnv> base;
  std::optional<jvr_test::ScopedEnv> trust;
  jvr_test::TempDir data;
  // Guards seen, which the workers' repaints append to while the test reads it.
  std::mutex lock;
  std::vector<SignInState> seen;
};

// The interval of 0 is raised to one second by by_code, so the tests poll as fast as the program
// allows. An expires_in of 0 makes a code that has expired on arrival.
Json code_answer(const std::string& page, int expires_in = 600) {
  return {{"body",
           {{"device_code", "DEV"},
            {"user_code", "ABCD-EFGH"},
            {"interval", 0},
            {"expires_in", expires_in},
            {"verification_url", page}}}};
}

TEST_F(SigningIn, RealDebridByCodeEndsDoneWithTheOauthCredential) {
  // The service's answer while the user hasn't allowed the program yet: no credential and no
  // failure, so by_code takes another turn.
  const Json refused = {{"status", 403}, {"body", {{"error", "authorization_pending"}}}};
  // An array is answered one element per request: two refusals, then the client's id and secret on
  // the third poll. The token request and the account check follow from that.
  stand_in.script({
      {"GET /realdebrid/oauth/v2/device/code", code_answer("https://real-debrid.test/device")},
      {"GET /realdebrid/oauth/v2/device/credentials",
       Json::array(
           {refused, refused, {{"body", {{"client_id", "CID"}, {"client_secret", "CS"}}}}})},
      {"POST /realdebrid/oauth/v2/token",
       {{"body", {{"access_token", "AT"}, {"refresh_token", "RT"}, {"expires_in", 3600}}}}},
      {"GET /realdebrid/rest/1.0/user",
       {{"body", {{"username", "u"}, {"type", "premium"}, {"premium", 864000}}}}},
  });
  const SignIn signin;
  signin.by_code(ServiceKind::RealDebrid, recorder(signin));
  const SignInState last = ended(signin);
  const auto* done = last.get_if<SignInState::Done>();
  ASSERT_TRUE(done) << failure(last);
  EXPECT_EQ(done->service, ServiceKind::RealDebrid);
  EXPECT_EQ(done->user, "u");
  // 864000 seconds left / 86400 = 10 days.
  EXPECT_EQ(done->state, "premium, 10 days left");
  // Read back before comparing, so the layout of the JSON doesn't matter. The refresh token is
  // kept; the access token AT is not part of the credential.
  EXPECT_EQ(Credential::read(done->secret), Credential(Credential::Oauth{"CID", "CS", "RT"}));

  {
    std::lock_guard guard(lock);
    // One entry for each state written: the two refused polls change nothing and so ask for no
    // frame.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_TRUE(seen[0].get_if<SignInState::Starting>());
    const auto* code = seen[1].get_if<SignInState::Code>();
    ASSERT_TRUE(code);
    EXPECT_EQ(code->code, "ABCD-EFGH");
    EXPECT_EQ(code->page, "https://real-debrid.test/device");
    EXPECT_TRUE(seen[2].get_if<SignInState::Checking>());
    EXPECT_TRUE(seen[3].get_if<SignInState::Done>());
  }
  const auto asked = calls_to("/realdebrid/oauth/v2/device/code");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].query, "client_id=R7KD2QWNM8TPB&new_credentials=yes");
  const auto polls = calls_to("/realdebrid/oauth/v2/device/credentials");
  ASSERT_EQ(polls.size(), 3u);
  // The first poll has none before it to measure from; the later ones must keep the one-second
  // minimum although the service asked for 0.
  for (std::size_t i = 0; i < polls.size(); ++i) {
    EXPECT_EQ(polls[i].query, "client_id=R7KD2QWNM8TPB&code=DEV");
    if (i > 0) {
      EXPECT_GE(polls[i].at - polls[i - 1].at, 1s);
    }
  }
  // The log has to be written out before its file is read.
  jvr_crash::logs::flush(60s);
  bool opened = false;
  // Off-screen, the launch is logged in place of opening a browser, so this line shows that
  // by_code passed on the page the service gave.
  for (const std::string& line : jvr_crash::logs::tail(data.path(), "signin", 100)) {
    if (line.ends_with("open in the browser (off-screen, not opened): "
                       "https://real-debrid.test/device")) {
      opened = true;
    }
  }
  EXPECT_TRUE(opened);
}

TEST_F(SigningIn, AFailedCodeSignInSaysWhy) {
  // TorBox wraps its answer in success and data and names the user's code differently from
  // Real-Debrid's.
  const Json torbox_code = {{"body",
                             {{"success", true},
                              {"data",
                               {{"device_code", "TD"},
                                {"code", "TC"},
                                {"verification_url", "https://real-debrid.test/t"}}}}}};
  struct Case {
    const char* what;
    ServiceKind kind;
    Json routes;
    const char* message;
    // The requests the sign-in makes, all told.
    std::size_t requests;
  };
  // The request counts show where each sign-in stops. A page on another host, with a port or over
  // plain http is refused along with the code, so no poll follows the one request. With expires_in
  // 0 the deadline has passed at the first turn, before any poll. TorBox fails at its first poll,
  // hence 2, and Premiumize before it asks for anything, hence 0.
  const std::vector<Case> cases = {
      {"another domain",
       ServiceKind::RealDebrid,
       {{"GET /realdebrid/oauth/v2/device/code", code_answer("https://evil.test/x")}},
       "Real-Debrid is not responding; try again later",
       1},
      {"a port",
       ServiceKind::RealDebrid,
       {{"GET /realdebrid/oauth/v2/device/code", code_answer("https://real-debrid.test:8443/x")}},
       "Real-Debrid is not responding; try again later",
       1},
      {"plain http",
       ServiceKind::RealDebrid,
       {{"GET /realdebrid/oauth/v2/device/code", code_answer("http://real-debrid.test/x")}},
       "Real-Debrid is not responding; try again later",
       1},
      {"an expired code",
       ServiceKind::RealDebrid,
       {{"GET /realdebrid/oauth/v2/device/code", code_answer("https://real-debrid.test/d", 0)}},
       "the code expired: sign in again",
       1},
      {"TorBox's code gone",
       ServiceKind::TorBox,
       {{"GET /torbox/v1/api/user/auth/device/start", torbox_code},
        {"POST /torbox/v1/api/user/auth/device/token",
         {{"status", 404},
          {"body", {{"success", false}, {"error", "ITEM_NOT_FOUND"}, {"detail", "gone"}}}}}},
       "TorBox: the code expired: sign in again",
       2},
      {"Premiumize", ServiceKind::Premiumize, Json::object(),
       "Premiumize: Premiumize signs in with its API key", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    stand_in.script(c.routes);
    const std::size_t before = stand_in.calls().size();
    // A new one for each case starts Idle at generation 0, with nothing left of the case before.
    const SignIn signin;
    signin.by_code(c.kind, recorder(signin));
    EXPECT_EQ(failure(ended(signin)), c.message);
    EXPECT_EQ(stand_in.calls().size() - before, c.requests);
  }
}

TEST_F(SigningIn, MegaDebridByPasswordNeedsTheAddressItsAnswerGives) {
  // Two answers for two sign-ins: the first has a token but no email field and must fail, the
  // second has the field, though empty, and is accepted.
  stand_in.script({{"POST /megadebrid/api.php?action=connectUser",
                    Json::array({{{"body", {{"response_code", "ok"}, {"token", "T1"}}}},
                                 {{"body",
                                   {{"response_code", "ok"},
                                    {"token", "T2"},
                                    {"email", ""},
                                    {"vip_end", "1000"}}}}})}});
  const SignIn signin;
  signin.by_password(ServiceKind::MegaDebrid, "typed", "pw", recorder(signin));
  EXPECT_EQ(failure(ended(signin)), "Mega-Debrid: sign in again (Options \u2192 Accounts)");

  const SignIn again;
  again.by_password(ServiceKind::MegaDebrid, "typed", "pw", recorder(again));
  const SignInState last = ended(again);
  const auto* done = last.get_if<SignInState::Done>();
  ASSERT_TRUE(done) << failure(last);
  // The empty email leaves the name the user typed as the account's name.
  EXPECT_EQ(done->user, "typed");
  // A vip_end of 1000 reads as a free account, and the sign-in still ends Done: lacking premium is
  // no failure.
  EXPECT_EQ(done->state, "free account: links need premium");
  EXPECT_EQ(Credential::read(done->secret), Credential(Credential::Login{"typed", "pw"}));
}

TEST_F(SigningIn, APastedTokenIsTrimmedBeforeItIsSentAndKept) {
  stand_in.script({{"GET /torbox/v1/api/user/me",
                    {{"body",
                      {{"success", true},
                       {"data",
                        {{"email", "e@x.test"},
                         {"plan", 1},
                         {"premium_expires_at", "2099-01-01T00:00:00Z"}}}}}}}});
  const SignIn signin;
  // Spaces and line ends on both sides, as a paste may bring them. Both the kept credential and
  // the header sent below must be without them.
  signin.by_token(ServiceKind::TorBox, " \n tb-token \r\n", recorder(signin));
  const SignInState last = ended(signin);
  const auto* done = last.get_if<SignInState::Done>();
  ASSERT_TRUE(done) << failure(last);
  EXPECT_EQ(done->user, "e@x.test");
  EXPECT_EQ(Credential::read(done->secret), Credential(Credential::Token{"tb-token"}));
  const auto asked = calls_to("/torbox/v1/api/user/me");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].authorization, "Bearer tb-token");
}

TEST_F(SigningIn, ACancelledCodeSignInEndsIdleAfterItsTurn) {
  stand_in.script({
      {"GET /alldebrid/v4.1/pin/get",
       {{"body",
         {{"status", "success"},
          {"data",
           {{"pin", "PIN1"},
            {"check", "CHK"},
            {"expires_in", 600},
            {"user_url", "https://real-debrid.test/pin"}}}}}}},
      {"POST /alldebrid/v4/pin/check",
       {{"body", {{"status", "success"}, {"data", {{"activated", false}}}}}}},
  });
  const SignIn signin;
  signin.by_code(ServiceKind::AllDebrid, recorder(signin));
  // Waits for the first poll, so that the cancel meets a worker in the middle of its turns and not
  // one still fetching its code.
  ASSERT_TRUE(jvr_test::eventually([&] { return !calls_to("/alldebrid/v4/pin/check").empty(); }));
  // Counted before the cancel, to have a base for the one further poll allowed below.
  const std::size_t at_cancel = calls_to("/alldebrid/v4/pin/check").size();
  signin.cancel();
  const SignInState last = ended(signin);
  // A cancel is no failure: the empty error of by_code ends as Idle, with no message to show.
  EXPECT_TRUE(last.get_if<SignInState::Idle>()) << failure(last);
  const auto polls = calls_to("/alldebrid/v4/pin/check");
  // The pause is not cut short: the turn it was in still asks once.
  EXPECT_LE(polls.size(), at_cancel + 1);
  EXPECT_EQ(polls[0].body, "check=CHK&pin=PIN1");
}

// The user switches service and signs in again while the first worker still waits: only the
// last start's worker writes.
TEST_F(SigningIn, OnlyTheLastStartWritesTheState) {
  const Json refused = {{"status", 403}, {"body", {{"error", "authorization_pending"}}}};
  stand_in.script({
      {"GET /realdebrid/oauth/v2/device/code", code_answer("https://real-debrid.test/device")},
      {"GET /realdebrid/oauth/v2/device/credentials",
       Json::array(
           {refused, refused, {{"body", {{"client_id", "CID"}, {"client_secret", "CS"}}}}})},
      {"POST /realdebrid/oauth/v2/token",
       {{"body", {{"access_token", "AT"}, {"refresh_token", "RT"}, {"expires_in", 3600}}}}},
      {"GET /realdebrid/rest/1.0/user",
       {{"body", {{"username", "rd-user"}, {"type", "premium"}, {"premium", 864000}}}}},
      {"GET /torbox/v1/api/user/me",
       {{"body", {{"success", true}, {"data", {{"email", "tb-user"}, {"plan", 0}}}}}}},
  });
  const SignIn signin;
  signin.by_code(ServiceKind::RealDebrid, recorder(signin));
  // The first worker must be under way before the second start, or there would be no earlier
  // writer to shut out.
  ASSERT_TRUE(
      jvr_test::eventually([&] { return !calls_to("/realdebrid/oauth/v2/device/code").empty(); }));
  // Started on the same SignIn, so the generation goes from 1 to 2. Nothing cancels the browser
  // worker: it polls on to its credential and its account check, and only the generation keeps its
  // states out.
  signin.by_token(ServiceKind::TorBox, "tb", recorder(signin));
  // The Real-Debrid worker answers last: its check reaches the service after TorBox's Done.
  ASSERT_TRUE(jvr_test::eventually([&] { return !calls_to("/realdebrid/rest/1.0/user").empty(); }));
  ASSERT_TRUE(jvr_test::eventually([&] { return !calls_to("/torbox/v1/api/user/me").empty(); }));
  // Both checks have reached the service by now, so either worker could be the one to write; the
  // state must still be TorBox's.
  const SignInState last = ended(signin);
  const auto* done = last.get_if<SignInState::Done>();
  ASSERT_TRUE(done) << failure(last);
  EXPECT_EQ(done->service, ServiceKind::TorBox);
  EXPECT_EQ(done->user, "tb-user");
  // Nothing the Real-Debrid worker could still write changes it.
  EXPECT_FALSE(jvr_test::eventually([&] { return signin.state() != SignInState(*done); }, 3s));
}
#endif

}  // namespace
}  // namespace skerrydownloadmanager::debrid
