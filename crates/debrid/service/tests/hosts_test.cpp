#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jvr_debrid/debrid.hpp"
#include "service_fixture.hpp"

namespace jvr_debrid {
namespace {

using jvr_engine::url::Url;
using Lists = std::vector<std::string>;

Account token(std::uint64_t id, ServiceKind kind, std::string key = "key") {
  return Account{Credential(Credential::Token{std::move(key)}), id, kind};
}

class HostLists : public testing::ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    if (IsSkipped()) return;
    // These are the default answers. A later script call replaces the routes it names and leaves
    // the others as they are here.
    stand_in.script(nlohmann::json::parse(jvr_test::read_file(JVR_DEBRID_TEST_DATA "/hosts.json")));
  }
  std::expected<void, RefreshFailure> refresh() { return run(debrid.refresh_hosts()); }
  // The parse result is dereferenced unchecked, so the address must be a valid URL.
  std::optional<Named> route(const char* address) {
    return debrid.account_for(*Url::parse(address));
  }
  std::vector<std::string> paths() const {
    std::vector<std::string> out;
    for (const auto& c : stand_in.calls())
      out.push_back(c.method + " " + c.path + (c.query.empty() ? "" : "?" + c.query));
    return out;
  }

  Debrid debrid;
};

TEST_F(HostLists, AFailingServiceIsReportedAndTheOthersRoute) {
  debrid.set_accounts({token(1, ServiceKind::AllDebrid), token(2, ServiceKind::TorBox)}, http);
  const auto done = refresh();
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().first, ServiceKind::AllDebrid);
  EXPECT_EQ(done.error().second.debug(), "Service(ServiceDown)");
  // The second account's list arrives although the first account's request failed.
  EXPECT_EQ(debrid.hosts_of(2), (Lists{"a.test", "b.test"}));
  // An account whose list was never fetched has no list at all, which differs from an empty one.
  EXPECT_EQ(debrid.hosts_of(1), std::nullopt);
  EXPECT_EQ(route("https://www.B.test./file"), (Named{2, ServiceKind::TorBox}));
  // A match has to start at a label boundary, so xb.test isn't taken by b.test although it ends
  // with the same letters.
  EXPECT_EQ(route("https://xb.test/file"), std::nullopt);
  // a.test is on the list, but an ftp link to it isn't routed.
  EXPECT_EQ(route("ftp://a.test/file"), std::nullopt);
  EXPECT_EQ(route("file:///a.test"), std::nullopt);
}

TEST_F(HostLists, EveryServiceGivesItsListInItsOwnShape) {
  debrid.set_accounts({token(1, ServiceKind::RealDebrid), token(2, ServiceKind::RealDebrid),
                       token(3, ServiceKind::Premiumize, "pm-key"),
                       token(4, ServiceKind::MegaDebrid), token(5, ServiceKind::TorBox)},
                      http);
  ASSERT_TRUE(refresh());
  // A host listed twice stays twice; the lists aren't stripped of duplicates.
  EXPECT_EQ(debrid.hosts_of(1), (Lists{"r.test", "r.test"}));
  EXPECT_EQ(debrid.hosts_of(2), (Lists{"r.test", "r.test"}));
  EXPECT_EQ(debrid.hosts_of(3), (Lists{"p.test", "s1.test", "s2"}));
  EXPECT_EQ(debrid.hosts_of(4), (Lists{"m1.test", "m2.test"}));
  // Requests go out in account order, and two accounts of one service each send their own.
  EXPECT_EQ(paths(), (std::vector<std::string>{
                         "GET /realdebrid/rest/1.0/hosts/domains",
                         "GET /realdebrid/rest/1.0/hosts/domains",
                         "GET /premiumize/api/services/list",
                         "POST /megadebrid/api.php?action=getHostersList",
                         "GET /torbox/v1/api/webdl/hosters",
                     }));
  const auto calls = stand_in.calls();
  // Premiumize's list request carries the account's key, while Real-Debrid's goes out without
  // authorization. The indexes follow the order checked above.
  EXPECT_EQ(calls[2].authorization, "Bearer pm-key");
  EXPECT_EQ(calls[0].authorization, "");
  // The earlier account of two that take a host is the one named.
  EXPECT_EQ(route("http://dl.r.test/x"), (Named{1, ServiceKind::RealDebrid}));
}

TEST_F(HostLists, FailuresKeepEarlierListsAndAnEmptyAnswerReplacesThem) {
  // An array holds one answer per request, in order: the first refresh gets old.test, the second a
  // success without any hosts.
  stand_in.script(nlohmann::json::parse(R"({"GET /alldebrid/v4/hosts/domains": [
      {"body": {"status": "success", "data": {"hosts": ["old.test"]}}},
      {"body": {"status": "success", "data": {}}}]})"));
  debrid.set_accounts({token(1, ServiceKind::AllDebrid), token(2, ServiceKind::RealDebrid),
                       token(3, ServiceKind::TorBox)},
                      http);
  ASSERT_TRUE(refresh());
  // AllDebrid isn't named here, so its second answer is still waiting for the next refresh.
  stand_in.script(nlohmann::json::parse(R"({
      "GET /realdebrid/rest/1.0/hosts/domains": {"status": 503, "body": {"error_code": -1}},
      "GET /torbox/v1/api/webdl/hosters": {"body": {"success": true, "data": {"domains": []}}}})"));
  const auto done = refresh();
  ASSERT_FALSE(done);
  // Accounts 2 and 3 both fail in this refresh; the error returned is that of the earlier account.
  EXPECT_EQ(done.error().first, ServiceKind::RealDebrid);
  EXPECT_EQ(done.error().second.debug(), "Service(ServiceDown)");
  // A success without hosts counts as an empty list, so old.test is gone.
  EXPECT_EQ(debrid.hosts_of(1), Lists{});
  EXPECT_EQ(debrid.hosts_of(2), (Lists{"r.test", "r.test"}));
  EXPECT_EQ(debrid.hosts_of(3), (Lists{"a.test", "b.test"}));
  // A TorBox data object where a list belongs is unreadable.
  debrid.set_accounts({token(3, ServiceKind::TorBox)}, http);
  // With account 3 alone, its own fault comes through instead of being hidden behind
  // Real-Debrid's.
  EXPECT_EQ(refresh().error().second.debug(), "Service(Other(\"an answer JVR can't read\"))");
  // Account 1 left the set, and its list went with it.
  EXPECT_EQ(debrid.hosts_of(1), std::nullopt);
}

// Premiumize's list request needs a token, so an OAuth account has to get one by an exchange
// first. When that fails, refresh returns the sign-in fault and the list isn't asked for.
TEST_F(HostLists, APremiumizeTokenThatFailsSendsNoListRequest) {
  debrid.set_accounts({Account{Credential(Credential::Oauth{"id", "secret", "refresh"}), 7,
                               ServiceKind::Premiumize}},
                      http);
  const auto done = refresh();
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().second.debug(), "Service(SignIn)");
  EXPECT_EQ(paths(), std::vector<std::string>{"POST /realdebrid/oauth/v2/token"});
}

TEST_F(HostLists, NoSessionsAskNothing) {
  EXPECT_TRUE(refresh());
  EXPECT_TRUE(stand_in.calls().empty());
}

}  // namespace
}  // namespace jvr_debrid
