/*
 * Checks the decisions taken when a server redirects a download. A policy is called with the
 * redirect's status, the next address and the chain of addresses asked so far, and answers whether
 * to follow, to stop or to give up. The policy made by AsGet also has a memory: it records in the
 * shared AsGet object which addresses were reached with a POST turned into a GET, so the tests
 * call it and then query that object.
 */
#include "jvr_engine/download/redirect_policy.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "jvr_engine/http/redirect.hpp"
#include "jvr_engine/url/url.hpp"
#include "url/known_address.hpp"

namespace jvr_engine::download {
namespace {

using http::Redirect;
using http::RedirectDecision;

using url::at;

// Builds the addresses asked so far, oldest first; the last one is the address that answered with
// the redirect.
std::vector<url::Url> chain(std::initializer_list<std::string> texts) {
  std::vector<url::Url> out;
  for (const auto& t : texts)
    out.push_back(at(t));
  return out;
}

// A chain that has already asked `count` addresses on one host.
std::vector<url::Url> long_chain(std::size_t count) {
  std::vector<url::Url> out;
  for (std::size_t i = 0; i < count; ++i)
    out.push_back(at("https://a.test/" + std::to_string(i)));
  return out;
}

TEST(AsGetPolicy, RecordsWhatARedirectTurnedIntoGet) {
  auto as_get = std::make_shared<AsGet>();
  // The policy shares the object with the test, so what a call records is visible through as_get
  // afterwards.
  auto policy = AsGet::policy(as_get);
  const auto a = at("https://a.test/form");
  const auto b = at("https://b.test/step");
  const auto c = at("https://c.test/file");

  // 302 turns the POST into a GET; the 307 after it keeps the GET, so C is asked with GET too.
  const auto first = chain({"https://a.test/form"});
  EXPECT_EQ(policy(Redirect{302, b, first}), RedirectDecision::Follow);
  const auto second = chain({"https://a.test/form", "https://b.test/step"});
  EXPECT_EQ(policy(Redirect{307, c, second}), RedirectDecision::Follow);
  EXPECT_TRUE(as_get->contains(b));
  EXPECT_TRUE(as_get->contains(c));
  EXPECT_FALSE(as_get->contains(a));

  // A later chain reaching B with 307 straight from the start keeps the POST: B is forgotten,
  // and the recorded start address does not count for a first redirect.
  const auto again = chain({"https://c.test/file"});
  EXPECT_EQ(policy(Redirect{307, b, again}), RedirectDecision::Follow);
  EXPECT_FALSE(as_get->contains(b));
  EXPECT_TRUE(as_get->contains(c));
}

// With 301, 302 and 303 the next request becomes a GET and the address is recorded; 307 and 308
// keep the method. Each case starts with an empty record and a chain whose addresses are not in
// it, so a 307 has no earlier GET to carry on.
TEST(AsGetPolicy, StatusDecidesEachRedirect) {
  struct Case {
    std::uint16_t status;
    bool recorded;
  } cases[] = {{301, true}, {302, true}, {303, true}, {307, false}, {308, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    auto as_get = std::make_shared<AsGet>();
    const auto next = at("https://b.test/x");
    const auto asked = chain({"https://a.test/", "https://a.test/moved"});
    EXPECT_EQ(AsGet::policy(as_get)(Redirect{c.status, next, asked}), RedirectDecision::Follow);
    EXPECT_EQ(as_get->contains(next), c.recorded);
  }
}

// Addresses are compared in normalized form: the case of the host and the default port 443 make no
// difference. The query does count, so k=2 or no query at all is another address.
TEST(AsGetPolicy, ComparesWholeAddresses) {
  auto as_get = std::make_shared<AsGet>();
  const auto asked = chain({"https://a.test/"});
  AsGet::policy(as_get)(Redirect{303, at("https://b.test/x?k=1"), asked});
  EXPECT_TRUE(as_get->contains(at("https://B.test:443/x?k=1")));
  EXPECT_FALSE(as_get->contains(at("https://b.test/x?k=2")));
  EXPECT_FALSE(as_get->contains(at("https://b.test/x")));
}

// The chain includes the start address, so 20 entries mean 19 redirects already followed and this
// one is the twentieth, still allowed. With 21 entries it would be the twenty-first and is
// refused. Both policies must keep the same limit.
TEST(RedirectPolicies, StopAfterTwentyRedirects) {
  struct Case {
    std::size_t asked;
    RedirectDecision decision;
  } cases[] = {
      {1, RedirectDecision::Follow},
      {20, RedirectDecision::Follow},
      {21, RedirectDecision::TooMany},
      {30, RedirectDecision::TooMany},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    const auto asked = long_chain(c.asked);
    const Redirect redirect{302, at("https://a.test/next"), asked};
    EXPECT_EQ(get_policy()(redirect), c.decision);
    EXPECT_EQ(AsGet::policy(std::make_shared<AsGet>())(redirect), c.decision);
  }
}

// A move between two different Drive hosts gives Stop, which hands the redirect back to the caller
// instead of following it. Staying on one host, leaving for an unrelated host, or going to a Drive
// host on port 8443 is followed as usual.
TEST(GetPolicy, HandsDriveHostChangesBack) {
  struct Case {
    std::string from;
    std::string next;
    RedirectDecision decision;
  } cases[] = {
      {"https://drive.google.com/uc?id=1", "https://drive.usercontent.google.com/download?id=1",
       RedirectDecision::Stop},
      {"https://docs.google.com/x", "https://drive.google.com/y", RedirectDecision::Stop},
      {"https://drive.google.com/a", "https://drive.google.com/b", RedirectDecision::Follow},
      {"https://drive.google.com/a", "https://drive.usercontent.google.com:8443/b",
       RedirectDecision::Follow},
      {"https://drive.google.com/a", "https://example.test/b", RedirectDecision::Follow},
      {"https://a.test/x", "https://b.test/y", RedirectDecision::Follow},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from + " -> " + c.next);
    // The unrelated start address shows that the host compared is the last one asked, not the
    // first of the chain.
    const auto asked = chain({"https://start.test/", c.from});
    EXPECT_EQ(get_policy()(Redirect{302, at(c.next), asked}), c.decision);
  }
  // Without a chain there is nothing to compare with.
  EXPECT_EQ(get_policy()(Redirect{302, at("https://drive.google.com/"), {}}),
            RedirectDecision::Follow);
}

}  // namespace
}  // namespace jvr_engine::download
