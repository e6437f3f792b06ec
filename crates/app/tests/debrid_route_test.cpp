// The controller's routing of a download through the debrid account that takes its address.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app_fixture.hpp"
#include "jvr_debrid/services.hpp"
#include "jvr_test/debrid_stand_in.hpp"
#include "skerrydownloadmanager/debrid/route.hpp"

namespace skerrydownloadmanager::app {
namespace {

using jvr_debrid::ServiceKind;
using jvr_engine::url::Url;

TEST_F(AppTest, TheRequestOptionsCarryTheUnlockerOfTheAccountThatTakesTheAddress) {
  if (!jvr_test::DebridStandIn::available()) GTEST_SKIP() << "needs nginx";
  jvr_test::DebridStandIn stand_in;
  ASSERT_TRUE(stand_in.up());
  // One domain is listed, so filehost.test is taken and other.test is not.
  stand_in.script(nlohmann::json::parse(
      R"({"GET /realdebrid/rest/1.0/hosts/domains": {"body": ["filehost.test"]}})"));
  jvr_engine::rt::Runtime runtime{1, 1};
  jvr_engine::download::Options options;
  options.roots = {stand_in.root_der()};
  auto http = runtime.block_on(
      jvr_debrid::Http::create(options, *jvr_debrid::Services::below(stand_in.base(), "*.test")));
  ASSERT_TRUE(http) << http.error();

  auto a = make();
  settings::DebridAccount saved;
  saved.id = 4;
  saved.service = ServiceKind::RealDebrid;
  saved.user = "me";
  // The saved account gives the user name shown in the route's label, and the one in work.debrid
  // carries the token; both use id 4.
  a->list.settings.debrid_accounts = {saved};
  a->work.debrid.set_accounts(
      {jvr_debrid::Account{jvr_debrid::Credential(jvr_debrid::Credential::Token{"k"}), 4,
                           ServiceKind::RealDebrid}},
      *http);
  ASSERT_TRUE(runtime.block_on(a->work.debrid.refresh_hosts()));

  const Url taken = *Url::parse("https://filehost.test/f");
  const auto through = a->request_parts(taken, std::nullopt, {}, false).options.unlocker;
  ASSERT_TRUE(through);
  EXPECT_EQ(through->name(), "Real-Debrid");
  // The escapes are Unicode's isolate marks, which keep a right-to-left user name from reordering
  // the text around it.
  EXPECT_EQ(a->debrid_route().through(taken), "Real-Debrid (\u2066me\u2069)");
  // The download's own "direct", an address no account takes, or routing off: none.
  EXPECT_FALSE(a->request_parts(taken, std::nullopt, {}, true).options.unlocker);
  EXPECT_FALSE(a->request_parts(*Url::parse("https://other.test/f"), std::nullopt, {}, false)
                   .options.unlocker);
  // The account and its hosts stay loaded, so the switch alone takes the unlocker away.
  a->list.settings.debrid_on = false;
  EXPECT_FALSE(a->request_parts(taken, std::nullopt, {}, false).options.unlocker);
  EXPECT_EQ(a->debrid_route().through(taken), std::nullopt);
}

}  // namespace
}  // namespace skerrydownloadmanager::app
