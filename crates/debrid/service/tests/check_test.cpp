// The account check after a sign-in, against the stand-in service.

#include <gtest/gtest.h>

#include "jvr_debrid/check.hpp"
#include "jvr_debrid/ids.hpp"
#include "service_fixture.hpp"

namespace jvr_debrid {
namespace {

using Json = nlohmann::json;

class AccountCheck : public testing::ServiceTest {};

TEST_F(AccountCheck, EachServicesAnswerGivesTheUserAndPremiumOrTheFault) {
  // The spare 50 seconds keep the whole-day division at 3 while the test runs; exactly three days
  // would drop to 2 as soon as a second passed.
  const std::int64_t soon = static_cast<std::int64_t>(now_unix()) + 3 * 86400 + 50;
  struct Case {
    const char* what;
    ServiceKind kind;
    std::string route;
    Json answer;
    // The status's debug form, or the fault's.
    std::string expected;
  };
  // Writes user, premium and whole days left as one text, such as "1234|yes|3d". A premium state
  // not given is "unknown" and a missing time is "-", so absent values stay distinct from false
  // and from zero days.
  const auto status_of = [](const AccountStatus& s) {
    std::string out = s.user + "|";
    out += s.premium ? (*s.premium ? "yes" : "no") : "unknown";
    out += s.left ? "|" + std::to_string(*s.left / 86400) + "d" : "|-";
    return out;
  };
  // Some rows fix less obvious readings. "Premium" with a capital is not premium, though its 86400
  // seconds still give 1d. An end in the past leaves the premium flag as sent but no time left. An
  // id that is an object gives an empty user. For TorBox a bare date is not accepted as an end,
  // and the account then counts as not premium despite its plan.
  const std::vector<Case> cases = {
      {"Real-Debrid's type in another case",
       ServiceKind::RealDebrid,
       "GET /realdebrid/rest/1.0/user",
       {{"body", {{"username", "u"}, {"type", "Premium"}, {"premium", 86400}}}},
       "u|no|1d"},
      {"Real-Debrid refusing a pasted token",
       ServiceKind::RealDebrid,
       "GET /realdebrid/rest/1.0/user",
       {{"status", 401}, {"body", Json::object()}},
       "Service(SignIn)"},
      {"AllDebrid busy",
       ServiceKind::AllDebrid,
       "GET /alldebrid/v4/user",
       {{"status", 503}, {"body", "busy"}},
       "Service(TooManyRequests(none))"},
      {"AllDebrid without data",
       ServiceKind::AllDebrid,
       "GET /alldebrid/v4/user",
       {{"body", {{"status", "success"}, {"data", nullptr}}}},
       "Service(ServiceDown)"},
      {"AllDebrid premium that ended",
       ServiceKind::AllDebrid,
       "GET /alldebrid/v4/user",
       {{"body",
         {{"status", "success"},
          {"data", {{"user", {{"username", "a"}, {"isPremium", true}, {"premiumUntil", 5}}}}}}}},
       "a|yes|-"},
      {"Premiumize's number id",
       ServiceKind::Premiumize,
       "GET /premiumize/api/account/info",
       {{"body", {{"status", "success"}, {"customer_id", 1234}, {"premium_until", soon}}}},
       "1234|yes|3d"},
      {"Premiumize's odd id, no end",
       ServiceKind::Premiumize,
       "GET /premiumize/api/account/info",
       {{"body", {{"status", "success"}, {"customer_id", {{"x", 1}}}, {"premium_until", nullptr}}}},
       "|no|-"},
      {"TorBox without a plan",
       ServiceKind::TorBox,
       "GET /torbox/v1/api/user/me",
       {{"body",
         {{"success", true},
          {"data",
           {{"email", "t@x"}, {"plan", 0}, {"premium_expires_at", "2099-01-01T00:00:00Z"}}}}}},
       "t@x|no|"},
      {"TorBox with a date only",
       ServiceKind::TorBox,
       "GET /torbox/v1/api/user/me",
       {{"body",
         {{"success", true},
          {"data", {{"email", "t@x"}, {"plan", 1}, {"premium_expires_at", "2099-01-01"}}}}}},
       "t@x|no|-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    stand_in.script({{c.route, c.answer}});
    const std::size_t before = stand_in.calls().size();
    const auto checked = run(check(*http, Credential(Credential::Token{"key"}), c.kind));
    const std::string got = checked ? status_of(*checked) : checked.error().debug();
    // An expected text ending in "|" is compared as a prefix: the days until a fixed date depend
    // on the day the test runs.
    if (c.expected.ends_with("|")) {
      EXPECT_TRUE(got.starts_with(c.expected)) << got;
    } else {
      EXPECT_EQ(got, c.expected);
    }
    // One request per check, also after a fault: a busy service or a refused token is not tried
    // again.
    EXPECT_EQ(stand_in.calls().size() - before, 1u);
  }
}

}  // namespace
}  // namespace jvr_debrid
