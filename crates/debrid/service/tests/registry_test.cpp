/*
 * Checks the registry's decisions that need no server: whether a host matches a list, which
 * account is picked, and when a session is reused. The registry tests call set_accounts with a
 * client and then query the result, without running a refresh, so no account has a host list.
 * Separate tests cover the check on ids that come from a service and the debug texts of faults.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "jvr_debrid/debrid.hpp"
#include "jvr_debrid/ids.hpp"
#include "jvr_engine/http/client.hpp"

namespace jvr_debrid {
namespace {

using jvr_engine::url::Url;

// Dereferences the parse result unchecked, so the text must be a valid URL.
Url at(const char* text) {
  return *Url::parse(text);
}

TEST(HostMatching, NormalisesHostsAndEntries) {
  struct Case {
    const char* host;
    std::vector<std::string> list;
    bool takes;
  };
  const std::vector<Case> cases = {
      {"WWW.Example.COM.", {"example.com"}, true},
      {"dl.example.com", {"example.com"}, true},
      {"badexample.com", {"example.com"}, false},
      {"example.com", {"  WWW.Example.com.. "}, true},
      {"sub.example.com", {"\texample.COM\n"}, true},
      {"example.com", {"", "   ", "www."}, false},
      {"www.www.example.com", {"example.com"}, true},
      {"www.www.example.com", {"www.example.com"}, true},
      {"www.example.com", {"www.example.com"}, true},
      {"example.com", {"other.org", "example.com"}, true},
      {"example.com", {}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host_matches(c.host, c.list), c.takes) << c.host;
  }
}

class Registry : public ::testing::Test {
 protected:
  // Each call makes a distinct client, which the session test relies on to tell a changed client
  // from the same one.
  std::shared_ptr<Http> fresh_http() {
    return std::make_shared<Http>(nullptr, *Services::below("https://127.0.0.1:1/", "*.test"),
                                  jvr_engine::rt::steady_clock());
  }
  // With the default key, two calls with the same id and kind give equal credentials; a test
  // passes a key to make them differ.
  static Account token(std::uint64_t id, ServiceKind kind, std::string key = "k") {
    return Account{Credential(Credential::Token{std::move(key)}), id, kind};
  }
  // Host lists as a refresh would keep them, through the registry's own refresh.
  void give_hosts(std::uint64_t id, std::vector<std::string> list) { lists[id] = std::move(list); }

  Debrid debrid;
  std::map<std::uint64_t, std::vector<std::string>> lists;
};

TEST_F(Registry, AccountsWithoutHostListsAreNeverNamed) {
  debrid.set_accounts({token(1, ServiceKind::TorBox)}, fresh_http());
  EXPECT_EQ(debrid.account_for(at("https://files.test/x")), std::nullopt);
  // The account still has its session; it is merely not chosen for links.
  EXPECT_NE(debrid.session(1), nullptr);
  EXPECT_EQ(debrid.session(2), nullptr);
}

TEST_F(Registry, TorrentsGoToTheFirstAccountThatIsNotMegaDebrid) {
  debrid.set_accounts({token(1, ServiceKind::MegaDebrid), token(2, ServiceKind::TorBox),
                       token(3, ServiceKind::RealDebrid)},
                      fresh_http());
  // Account 1 comes first but is passed over for its kind, and account 2 wins over 3 by its place
  // in the list.
  EXPECT_EQ(debrid.torrent_account(), (Named{2, ServiceKind::TorBox}));
  debrid.set_accounts({token(1, ServiceKind::MegaDebrid)}, fresh_http());
  EXPECT_EQ(debrid.torrent_account(), std::nullopt);
}

TEST_F(Registry, SessionsSurviveOnlyWithTheSameIdCredentialAndClient) {
  auto http = fresh_http();
  debrid.set_accounts({token(1, ServiceKind::AllDebrid, "a"), token(2, ServiceKind::TorBox)}, http);
  const auto first = debrid.session(1);
  const auto second = debrid.session(2);
  // Account 1 is unchanged and keeps its session. Account 2 keeps its id but its key goes from "k"
  // to "b", so it gets a new one.
  debrid.set_accounts({token(1, ServiceKind::AllDebrid, "a"), token(2, ServiceKind::TorBox, "b")},
                      http);
  EXPECT_EQ(debrid.session(1), first);
  EXPECT_NE(debrid.session(2), second);
  // The id and credential are the same, but the client is new, and that alone replaces the
  // session.
  debrid.set_accounts({token(1, ServiceKind::AllDebrid, "a")}, fresh_http());
  EXPECT_NE(debrid.session(1), first);
  debrid.set_accounts({}, http);
  EXPECT_TRUE(debrid.sessions().empty());
}

TEST(PlainId, TakesLettersDigitsDashesAndUnderscores) {
  EXPECT_EQ(plain_id("Ab-9_z"), "Ab-9_z");
  // An empty id is refused too, as are the two UTF-8 bytes of an accented letter, since letters
  // here means ASCII ones.
  for (const char* bad : {"", "a.b", "a b", "caf\xc3\xa9", "../x"}) {
    auto refused = plain_id(bad);
    ASSERT_FALSE(refused) << bad;
    EXPECT_EQ(refused.error().service(),
              ServiceFault(ServiceFault::Other{"the service gave an id JVR can't use"}));
  }
}

// Other tests compare faults by these texts, so a change of format breaks them as well.
TEST(Faults, DebugTextsNameTheVariant) {
  EXPECT_EQ(Fault(Fault::Unsupported{}).debug(), "Unsupported");
  EXPECT_EQ(Fault(ServiceFault::ServiceDown{}).debug(), "Service(ServiceDown)");
  EXPECT_EQ(Fault(too_many(7)).debug(), "Service(TooManyRequests(7s))");
  EXPECT_EQ(Fault(too_many(std::nullopt)).debug(), "Service(TooManyRequests(none))");
  // The message is put in quotes and its own quotes are escaped.
  EXPECT_EQ(Fault(ServiceFault::Other{"a \"b\""}).debug(), "Service(Other(\"a \\\"b\\\"\"))");
  // Unsupported holds no service fault, so service() answers with an Other that carries a readable
  // message.
  EXPECT_EQ(Fault(Fault::Unsupported{}).service(),
            ServiceFault(ServiceFault::Other{"this file host isn't supported"}));
}

}  // namespace
}  // namespace jvr_debrid
