/*
 * Checks how the outcomes of an A and an AAAA query become one, and how messages are built and
 * read. Outcomes are made by hand and messages stay in memory, so no server takes part.
 */
#include "dns/wire.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace jvr_engine::dns::wire {
namespace {

using Kind = Outcome::Kind;

// Each literal must parse, since the result is dereferenced without a check.
Outcome addresses(std::vector<const char*> ips) {
  Outcome outcome{Kind::Addresses, {}, {}};
  for (const char* ip : ips)
    outcome.addresses.push_back(*net::IpAddr::parse(ip));
  return outcome;
}

TEST(Wire, CombinesTheAnswersOfBothKinds) {
  const Outcome gone{Kind::NoSuchName, {}, {}};
  const Outcome failed = Outcome::failed("the server answered SERVFAIL");
  struct Case {
    const char* name;
    Outcome a;
    Outcome aaaa;
    Kind kind;
    std::vector<std::string> ips;
  };
  // Addresses from one kind outweigh a failure of the other, but an empty answer doesn't: the
  // failed kind might have had some. "No such name" beats both, even addresses already found,
  // because it speaks of the name and not of one record kind. IPv4 addresses come first in the
  // joined list.
  const std::vector<Case> cases = {
      {"both",
       addresses({"192.0.2.1"}),
       addresses({"2001:db8::1"}),
       Kind::Addresses,
       {"192.0.2.1", "2001:db8::1"}},
      {"IPv6 only", addresses({}), addresses({"2001:db8::1"}), Kind::Addresses, {"2001:db8::1"}},
      {"neither kind", addresses({}), addresses({}), Kind::Addresses, {}},
      {"one kind failed", addresses({"192.0.2.1"}), failed, Kind::Addresses, {"192.0.2.1"}},
      {"the other kind failed",
       failed,
       addresses({"2001:db8::1"}),
       Kind::Addresses,
       {"2001:db8::1"}},
      {"empty beside a failure", addresses({}), failed, Kind::Failed, {}},
      {"no such name", gone, failed, Kind::NoSuchName, {}},
      {"no such name for AAAA", addresses({"192.0.2.1"}), gone, Kind::NoSuchName, {}},
      {"both failed", failed, failed, Kind::Failed, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome combined = combine(c.a, c.aaaa);
    EXPECT_EQ(combined.kind, c.kind);
    std::vector<std::string> ips;
    for (const auto& ip : combined.addresses)
      ips.push_back(ip.to_string());
    EXPECT_EQ(ips, c.ips);
    if (c.kind == Kind::Failed) {
      EXPECT_EQ(combined.why, "the server answered SERVFAIL");
    }
  }
}

TEST(Wire, QueriesAndUnreadableAnswers) {
  auto query = wire::query("files.example", Record::Aaaa, 0x1234);
  ASSERT_TRUE(query);
  EXPECT_EQ(message_id(*query), 0x1234);
  // A query is no answer.
  EXPECT_EQ(read(*query, Record::Aaaa).kind, Kind::Failed);
  // Three bytes are less than the 12 bytes of a DNS header.
  const std::vector<std::uint8_t> garbage = {0x12, 0x34, 0x81};
  EXPECT_EQ(read(garbage, Record::A).why, "the server sent a malformed answer");
  // The id takes two bytes, so one byte gives none.
  EXPECT_EQ(message_id(std::vector<std::uint8_t>{1}), std::nullopt);
  // A DNS label holds at most 63 bytes, so this name can't be encoded.
  EXPECT_FALSE(wire::query(std::string(300, 'a'), Record::A, 1));
}

}  // namespace
}  // namespace jvr_engine::dns::wire
