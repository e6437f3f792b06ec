#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "jvr_crash/logs/logs.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_test/debrid_stand_in.hpp"
#include "jvr_test/temp_dir.hpp"
#include "skerrydownloadmanager/debrid/fault_text.hpp"
#include "skerrydownloadmanager/debrid/hosts.hpp"
#include "skerrydownloadmanager/debrid/http.hpp"
#include "skerrydownloadmanager/debrid/route.hpp"

namespace skerrydownloadmanager::debrid {
namespace {

using jvr_debrid::Account;
using jvr_debrid::Credential;
using jvr_debrid::ServiceKind;
using jvr_engine::url::Url;

class DebridGlue : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!jvr_test::DebridStandIn::available()) GTEST_SKIP() << "needs nginx";
    ASSERT_TRUE(stand_in.up());
    stand_in.script(nlohmann::json::parse(jvr_test::read_file(JVR_DEBRID_TEST_DATA "/hosts.json")));
    jvr_engine::download::Options options;
    options.roots = {stand_in.root_der()};
    auto made = runtime.block_on(
        jvr_debrid::Http::create(options, *jvr_debrid::Services::below(stand_in.base(), "*.test")));
    ASSERT_TRUE(made);
    http = *made;
  }
  void sign_in(std::vector<Account> accounts) { registry.set_accounts(std::move(accounts), http); }
  static Account token(std::uint64_t id, ServiceKind kind, std::string key) {
    return Account{Credential(Credential::Token{std::move(key)}), id, kind};
  }

  jvr_engine::rt::Runtime runtime{2, 1};
  jvr_test::DebridStandIn stand_in;
  std::shared_ptr<jvr_debrid::Http> http;
  jvr_debrid::Debrid registry;
};

// Sets up this process's log.
TEST_F(DebridGlue, AFailedRefreshIsAWarningAndTheOtherListsRoute) {
  jvr_test::TempDir data;
  jvr_crash::logs::init(data.path(), "debrid");
  // Both keys contain "secret-token", so one search per log line shows that neither key was
  // logged.
  sign_in({token(1, ServiceKind::AllDebrid, "ad-secret-token"),
           token(2, ServiceKind::TorBox, "tb-secret-token")});
  runtime.block_on(refresh_hosts(registry));
  // The lines are read back from the log's folder, so they have to be written out before tail
  // looks for them.
  jvr_crash::logs::flush(std::chrono::seconds(60));
  std::vector<std::string> warnings;
  for (const std::string& line : jvr_crash::logs::tail(data.path(), "debrid", 50)) {
    EXPECT_EQ(line.find("secret-token"), std::string::npos) << line;
    if (const auto at = line.find("debrid host lists: "); at != std::string::npos) {
      // Cuts off whatever the logger puts before the message, so the comparison below does not
      // depend on it.
      warnings.push_back(line.substr(at));
    }
  }
  // Comparing the whole list also proves that TorBox added no warning and that the failure was
  // logged once.
  EXPECT_EQ(warnings,
            std::vector<std::string>{"debrid host lists: (AllDebrid, Service(ServiceDown))"});

  const Route route{registry, nullptr, true};
  EXPECT_EQ(route.through(*Url::parse("https://www.B.test./f")), "TorBox");
  EXPECT_EQ(route.through(*Url::parse("https://xb.test/f")), std::nullopt);
}

TEST_F(DebridGlue, LabelsNameTheUserInsideAnIsolate) {
  sign_in({token(1, ServiceKind::TorBox, "k1"), token(2, ServiceKind::RealDebrid, "k2")});
  ASSERT_TRUE(runtime.block_on(registry.refresh_hosts()));
  // The users stand in the opposite order to the accounts, so a label comes out right only when
  // looked up by id. The empty name of user 1 gives the plain "TorBox", without brackets.
  auto users = std::make_shared<const std::vector<std::pair<std::uint64_t, std::string>>>(
      std::vector<std::pair<std::uint64_t, std::string>>{{2, "\u05e9\u05e8\u05d4"}, {1, ""}});
  const Route route{registry, users, true};
  EXPECT_EQ(route.through(*Url::parse("https://a.test/f")), "TorBox");
  // The name is right-to-left text. The isolate marks U+2066 and U+2069 around it keep it from
  // reordering the brackets and the service name.
  EXPECT_EQ(route.through(*Url::parse("https://r.test/f")),
            "Real-Debrid (\u2066\u05e9\u05e8\u05d4\u2069)");
  // Differs from the route above only in its last flag, so the missing label is due to that flag
  // alone.
  const Route off{registry, users, false};
  EXPECT_EQ(off.through(*Url::parse("https://a.test/f")), std::nullopt);
  EXPECT_EQ(Route{}.through(*Url::parse("https://a.test/f")), std::nullopt);

  // A direct download, or routing off, takes no unlocker; the label still names the account.
  const auto address = *Url::parse("https://r.test/f");
  const auto unlocker = route.unlocker(address, false);
  ASSERT_TRUE(unlocker);
  EXPECT_EQ(unlocker->name(), "Real-Debrid");
  EXPECT_FALSE(route.unlocker(address, true));
  EXPECT_FALSE(off.unlocker(address, false));
  EXPECT_FALSE(route.unlocker(*Url::parse("https://x.test/f"), false));
}

TEST(FaultText, UnsupportedHasItsOwnSentenceAndFaultsNameTheService) {
  using jvr_engine::unlock::ServiceFault;
  struct Case {
    ServiceKind service;
    jvr_debrid::Fault fault;
    std::string text;
  };
  const Case cases[] = {
      {ServiceKind::TorBox, jvr_debrid::Fault::Unsupported{}, "not supported by this service"},
      {ServiceKind::RealDebrid, ServiceFault::ServiceDown{},
       "Real-Debrid is not responding; try again later"},
      {ServiceKind::TorBox, ServiceFault::Other{"the code expired: sign in again"},
       "TorBox: the code expired: sign in again"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fault_text(c.service, c.fault), c.text);
  }
}

#ifdef JVR_TEST_HOOKS
// The test build in its off-screen mode takes the services' addresses from the environment.
TEST_F(DebridGlue, TheProgramsClientReachesTheStandIn) {
  // The variables must be set before debrid::http() runs, as that call builds the client from
  // them.
  jvr_test::ScopedEnv offscreen("JVR_OFFSCREEN", "1");
  jvr_test::ScopedEnv base("JVR_TEST_DEBRID_BASE", stand_in.base().c_str());
  jvr_test::ScopedEnv trust("SSL_CERT_FILE", stand_in.ca_file().c_str());
  auto made = runtime.block_on(debrid::http());
  ASSERT_TRUE(made) << made.error();
  // Uses the client just made; sign_in would hand the registry the fixture's own client, and the
  // environment would go untested.
  registry.set_accounts({token(5, ServiceKind::TorBox, "k")}, *made);
  ASSERT_TRUE(runtime.block_on(registry.refresh_hosts()));
  const auto calls = stand_in.calls();
  // One account means one host list request. ASSERT stops the test here, so calls[0] is never read
  // from an empty list.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].path, "/torbox/v1/api/webdl/hosters");
}
#endif

}  // namespace
}  // namespace skerrydownloadmanager::debrid
