/*
 * Checks three rules that shape a DNS lookup: which host names are left to the system, how IPv4 is
 * put ahead of IPv6, and which addresses a bound adapter can reach. Each rule is called directly
 * on literal input, so the tests need no resolver and keep no state between them.
 */
#include "jvr_engine/dns/rules.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "addresses.hpp"

namespace jvr_engine::dns {
namespace {

TEST(LocalName, PrivateNamesStayWithTheSystem) {
  struct Case {
    std::string host;
    bool local;
  };
  // A suffix counts only as a whole label: "printer.mylocal" ends in the letters of "local" yet is
  // public, and so is "lan.example.com", where "lan" comes first. One trailing dot changes
  // nothing.
  const std::vector<Case> cases = {
      {"nas", true},
      {"", true},
      {"printer.local.", true},
      {"printer.local", true},
      {"router.lan", true},
      {"box.home.arpa", true},
      {"localhost", true},
      {"localhost.", true},
      {"app.localhost", true},
      {"svc.internal", true},
      {"local", true},
      {"printer.mylocal", false},
      {"example.com", false},
      {"example.com.", false},
      {"lan.example.com", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(local_name(c.host), c.local);
  }
}

TEST(Ipv4First, IsAStablePartition) {
  std::vector<net::IpAddr> ips = {ip("2001:db8::a"), ip("192.0.2.1"), ip("2001:db8::b"),
                                  ip("192.0.2.2")};
  ipv4_first(ips);
  EXPECT_EQ(ips, (std::vector<net::IpAddr>{ip("192.0.2.1"), ip("192.0.2.2"), ip("2001:db8::a"),
                                           ip("2001:db8::b")}));

  std::vector<net::SocketAddr> servers = {
      {"2001:db8::a", 53}, {"192.0.2.1", 853}, {"2001:db8::b", 53}, {"192.0.2.2", 53}};
  ipv4_first(servers);
  EXPECT_EQ(servers,
            (std::vector<net::SocketAddr>{
                {"192.0.2.1", 853}, {"192.0.2.2", 53}, {"2001:db8::a", 53}, {"2001:db8::b", 53}}));
}

TEST(Reachable, KeepsWhatTheAdapterCanReach) {
  const std::vector<net::IpAddr> mixed = {ip("2001:db8::1"), ip("192.0.2.1"), ip("::1")};
  auto any = reachable(mixed, net::Route{});
  ASSERT_TRUE(any);
  EXPECT_EQ(*any, mixed);

  auto bound = reachable(mixed, ipv4_adapter());
  ASSERT_TRUE(bound);
  // "::1" stays although the adapter has no IPv6 address, because loopback traffic doesn't leave
  // through an adapter.
  EXPECT_EQ(*bound, (std::vector<net::IpAddr>{ip("192.0.2.1"), ip("::1")}));

  // An empty list is a success; the error is for a list that had addresses and lost them all.
  auto none = reachable({}, ipv4_adapter());
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());

  auto refused = reachable({ip("2001:db8::1"), ip("2001:db8::2")}, ipv4_adapter());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(),
            "2001:db8::1 can't be reached through Ethernet: it has no address of that kind "
            "(IPv4 or IPv6)");
}

}  // namespace
}  // namespace jvr_engine::dns
