// Every row of the services' fault tables, as (service, status, body, Retry-After) → fault,
// answered by the stand-in and read by the service's own reader.

#include <gtest/gtest.h>

#include <string>

#include "jvr_debrid/alldebrid.hpp"
#include "jvr_debrid/megadebrid.hpp"
#include "jvr_debrid/premiumize.hpp"
#include "jvr_debrid/realdebrid.hpp"
#include "jvr_debrid/torbox.hpp"
#include "service_fixture.hpp"

namespace jvr_debrid {
namespace {

using Outcome = std::expected<void, Fault>;

// Drops the value and keeps the fault, so that readers with different data types can be compared
// as one Outcome.
template <class T>
Outcome done(const std::expected<T, Fault>& read) {
  if (!read) return std::unexpected(read.error());
  return {};
}

// Sends one request per service through the real Http object and reads the answer with that
// service's reader. A test scripts the route from probe() first, then passes the request from the
// same call to ask(), so both name the same endpoint.
class Answers : public testing::ServiceTest {
 protected:
  // The stand-in's route for the service's probe, and the request that asks it.
  std::pair<std::string, Request> probe(ServiceKind kind) {
    // The route's text must match the method and path the request really uses. Mega-Debrid differs
    // from the others: it is asked by POST, with the action in the query.
    switch (kind) {
      case ServiceKind::RealDebrid:
        return {"GET /realdebrid/rest/1.0/probe", http->get(*services.real_debrid.join("probe"))};
      case ServiceKind::AllDebrid:
        return {"GET /alldebrid/probe", http->get(*services.alldebrid.join("probe"))};
      case ServiceKind::Premiumize:
        return {"GET /premiumize/api/probe", http->get(*services.premiumize.join("probe"))};
      case ServiceKind::TorBox:
        return {"GET /torbox/v1/api/probe", http->get(torbox::url(services, "probe"))};
      case ServiceKind::MegaDebrid:
        return {"POST /megadebrid/api.php?action=probe", megadebrid::post(*http, "probe", {})};
    }
    return {};
  }

  // Real-Debrid and TorBox have calls that send and read in one go. For the other three the answer
  // is fetched first, then its status, body and retry time go to the service's read function.
  asio::awaitable<Outcome> ask(ServiceKind kind, Request request) {
    if (kind == ServiceKind::RealDebrid) {
      co_return co_await http->empty(std::move(request), &realdebrid::fault);
    }
    if (kind == ServiceKind::TorBox) {
      auto data = co_await torbox::call(*http, std::move(request));
      co_return done(data);
    }
    auto got = co_await http->send(kind, std::move(request));
    // A fault from sending itself, such as a pause still in force, leaves no answer to read and is
    // the outcome.
    if (!got) co_return std::unexpected(got.error());
    using V = answer::Value;
    if (kind == ServiceKind::AllDebrid) {
      co_return done(alldebrid::read<V>(got->status, got->body, got->retry_after));
    }
    if (kind == ServiceKind::Premiumize) {
      co_return done(premiumize::read<V>(got->status, got->body, got->retry_after));
    }
    co_return done(megadebrid::read<V>(got->status, got->body, got->retry_after));
  }
};

TEST_F(Answers, EveryTableRowGivesItsFault) {
  const auto rows = nlohmann::json::parse(jvr_test::read_file(JVR_DEBRID_TEST_DATA "/faults.json"));
  // An empty or cut-down table would let the loop pass without testing much.
  ASSERT_GT(rows.size(), 100u);
  for (const auto& row : rows) {
    const auto kind = *kind_named(row["service"].get<std::string>());
    auto [route, request] = probe(kind);
    // Body and header are added only when the row has them, so a row can also describe an answer
    // that lacks them.
    nlohmann::json answer = {{"status", row["status"]}};
    if (row.contains("body")) answer["body"] = row["body"];
    if (row.contains("retry_after")) answer["headers"] = {{"Retry-After", row["retry_after"]}};
    // Must precede the run: the request is already built but is not sent until ask() runs.
    stand_in.script({{route, answer}});
    // Each row on a fresh budget: pauses and counts of earlier rows are over.
    clock->advance(std::chrono::hours(1));
    const Outcome outcome = run(ask(kind, std::move(request)));
    // Rows that expect no fault say "ok"; the others hold the fault's debug text. The row is
    // printed on a mismatch, since all rows share one assertion.
    const std::string got = outcome ? "ok" : outcome.error().debug();
    EXPECT_EQ(got, row["fault"].get<std::string>()) << row.dump();
  }
}

// An empty 204 satisfies a call that expects no data. A 200 whose body is a web page is still a
// fault for a call that expects JSON, because the status alone does not make it readable.
TEST_F(Answers, RealDebridDataIsReadOnlyFrom2xx) {
  stand_in.script(nlohmann::json::parse(R"({
      "GET /realdebrid/rest/1.0/empty": {"status": 204},
      "GET /realdebrid/rest/1.0/page": {"status": 200, "body": "<html>a page</html>"}})"));
  EXPECT_TRUE(run(http->empty(http->get(*services.real_debrid.join("empty")), &realdebrid::fault)));
  auto page = run(http->json<std::vector<std::string>>(
      http->get(*services.real_debrid.join("page")), &realdebrid::fault));
  ASSERT_FALSE(page);
  EXPECT_EQ(page.error().debug(), "Service(Other(\"an answer JVR can't read\"))");
}

TEST(MegaDebridNumbers, AreReadLeniently) {
  struct Case {
    const char* json;
    std::int64_t value;
  };
  // Strings may have spaces around them and one sign, so " 42 " is 42 but "+-5" is 0. Values
  // beyond the signed 64-bit range give 0 instead of wrapping: 18446744073709551615 fits an
  // unsigned integer but not this one. Fractions and other JSON types are 0 too.
  for (const Case& c : std::initializer_list<Case>{{"42", 42},
                                                   {"-7", -7},
                                                   {R"(" 42 ")", 42},
                                                   {R"("+5")", 5},
                                                   {R"("-5")", -5},
                                                   {R"("+-5")", 0},
                                                   {R"("-")", 0},
                                                   {R"("")", 0},
                                                   {R"("4x")", 0},
                                                   {R"("99999999999999999999")", 0},
                                                   {"18446744073709551615", 0},
                                                   {"1.5", 0},
                                                   {"true", 0},
                                                   {"null", 0},
                                                   {"[1]", 0},
                                                   {"{}", 0}}) {
    EXPECT_EQ(megadebrid::number(nlohmann::json::parse(c.json)), c.value) << c.json;
  }
}

TEST(RetryAfter, IsWholeSecondsOnly) {
  EXPECT_EQ(retry_seconds("7"), 7u);
  // Surrounding blanks and a leading plus are accepted.
  EXPECT_EQ(retry_seconds(" +7\t"), 7u);
  // The header's date form is not turned into a wait; callers see it as no number given.
  EXPECT_EQ(retry_seconds("Fri, 31 Dec 1999 23:59:59 GMT"), std::nullopt);
  EXPECT_EQ(retry_seconds("  "), std::nullopt);
  EXPECT_EQ(retry_seconds("-1"), std::nullopt);
  // A control character is not a blank to be trimmed, so it spoils the number.
  EXPECT_EQ(retry_seconds("7\x01"), std::nullopt);
  // Too large for 64 bits: no value, neither a wrapped nor a clamped one.
  EXPECT_EQ(retry_seconds("99999999999999999999"), std::nullopt);
}

}  // namespace
}  // namespace jvr_debrid
