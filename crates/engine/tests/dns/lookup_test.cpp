/*
 * Checks lookup(), which takes a host, a DnsChoice and a route and decides who answers: nobody for
 * an IP literal, the system for local names or the default choice, and the chosen DNS otherwise.
 * lookup_of() runs the coroutine to its end on the fixture's runtime, and shown() flattens the
 * result so that tables can hold addresses and errors alike. Several tests use a counting server
 * to prove that no query was sent. The last test shows that neither answers nor trusted roots
 * carry over from one call to the next.
 */
#include "jvr_engine/dns/lookup.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "addresses.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_test/dns_servers.hpp"
#include "jvr_test/ports.hpp"
#include "jvr_test/temp_dir.hpp"
#include "jvr_test/tls_ca.hpp"

namespace jvr_engine::dns {
namespace {

using Roots = std::vector<std::vector<std::uint8_t>>;
using Result = std::expected<std::vector<net::IpAddr>, DnsError>;

// The outcome as one line: the addresses, or the error's sentence.
std::string shown(const Result& result) {
  if (!result) return result.error().text();
  std::string out;
  for (const auto& a : texts(*result))
    out += (out.empty() ? "" : " ") + a;
  return out;
}

// A route bound to an adapter with an IPv6 address and an empty IPv4 field, so IPv4 targets have
// no way out through it.
net::Route ipv6_adapter() {
  return net::Route::Bound{std::make_shared<const net::Binding>(
      net::Binding{"Wi-Fi", "wlan0", 4, {}, net::Ipv6Addr::parse("2001:db8::20")})};
}

// A choice with one plain server on loopback; fallback is not set, so its failures stay visible.
DnsChoice plain_at(std::uint16_t port, std::string label = "Test DNS") {
  return DnsChoice{DnsKind::Plain{{{"127.0.0.1", port}}}, std::move(label)};
}

class DnsLookup : public ::testing::Test {
 protected:
  // block_on wants results it can make empty; expected<T, E> has no such state.
  Result lookup_of(std::string host, DnsChoice choice, net::Route route = {}, Roots roots = {},
                   std::uint16_t port = 443) {
    auto wrapped = [](asio::awaitable<Result> inner) -> asio::awaitable<std::optional<Result>> {
      co_return co_await std::move(inner);
    };
    // The port moves here: lookup() wants it before the roots, while lookup_of() takes it last so
    // that tests can leave it out.
    return *runtime_.block_on(wrapped(
        lookup(std::move(host), std::move(choice), port, std::move(roots), std::move(route))));
  }

  rt::Runtime runtime_{2};
};

TEST_F(DnsLookup, IpLiteralsAreJudgedByTheRouteAlone) {
  // The server knows no names and serves as a counter: a literal sent to it by mistake would show
  // up in queries().
  jvr_test::TestDnsServer counting({jvr_test::DnsServerOptions::Kind::Tcp, {}});
  struct Case {
    std::string host;
    net::Route route;
    std::string outcome;
  };
  const std::vector<Case> cases = {
      {"[2001:db8::5]", {}, "2001:db8::5"},
      {"[[::1]]", ipv4_adapter(), "::1"},
      {"192.0.2.7", {}, "192.0.2.7"},
      {"192.0.2.7", ipv6_adapter(),
       "192.0.2.7 can't be reached through Wi-Fi: it has no address of that kind (IPv4 or IPv6)"},
      {"[2001:db8::5]", net::Route::Unavailable{"VPN"}, "the network adapter VPN is not connected"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host + " via " + c.route.label().value_or("any"));
    auto found = lookup_of(c.host, plain_at(counting.port()), c.route);
    EXPECT_EQ(shown(found), c.outcome);
    // Both refusals in the table must be Adapter errors, as the cause is the route and no DNS was
    // involved.
    if (!found) {
      EXPECT_TRUE(found.error().get_if<DnsError::Adapter>());
    }
  }
  EXPECT_EQ(counting.queries(), 0u);
}

TEST_F(DnsLookup, UnavailableAdapterFailsBeforeAnyLookUp) {
  // This server could answer files.example, so a look-up that ignored the missing adapter would
  // succeed and also raise the count.
  jvr_test::TestDnsServer counting(
      {jvr_test::DnsServerOptions::Kind::Tcp, {{"files.example", {"192.0.2.10"}}}});
  // Crossing both choices with a public and a local name covers the system path as well as the
  // chosen DNS.
  const std::vector<DnsChoice> choices = {DnsChoice{}, plain_at(counting.port())};
  for (const auto& choice : choices) {
    for (const char* host : {"files.example", "localhost"}) {
      SCOPED_TRACE(std::string(host) + " with " + choice.label);
      auto found = lookup_of(host, choice, net::Route::Unavailable{"VPN"});
      ASSERT_FALSE(found);
      const auto* adapter = found.error().get_if<DnsError::Adapter>();
      ASSERT_TRUE(adapter) << found.error().text();
      EXPECT_EQ(adapter->error, net::NetError{net::NetError::Down{"VPN"}});
    }
  }
  EXPECT_EQ(counting.queries(), 0u);
}

TEST_F(DnsLookup, SystemChoiceAndLocalNamesGoToTheSystem) {
  // A DoH service nobody can reach: any name sent to it would fail at set-up.
  const DnsChoice doh{
      DnsKind::Https{"https://127.0.0.1:" + std::to_string(jvr_test::free_loopback_port()) + "/q",
                     {}},
      "My DoH"};
  struct Case {
    std::string host;
    DnsChoice choice;
  };
  // localhost must resolve even with the DoH choice, which can work only if the choice is passed
  // over for local names.
  const std::vector<Case> found_cases = {{"localhost", doh}, {"localhost", DnsChoice{}}};
  for (const auto& c : found_cases) {
    SCOPED_TRACE(c.host + " with " + c.choice.label);
    auto found = lookup_of(c.host, c.choice);
    ASSERT_TRUE(found) << found.error().text();
    EXPECT_NE(std::find(found->begin(), found->end(), *net::IpAddr::parse("127.0.0.1")),
              found->end());
  }

  // A single label and a .lan name count as local and go to the system in spite of the DoH choice.
  // The .invalid name is not local, so it is paired with the system choice.
  const std::vector<Case> failed_cases = {{"jvr-no-such-host-label", doh},
                                          {"jvr-no-such-host.lan", doh},
                                          {"jvr-no-such-host.invalid", DnsChoice{}}};
  for (const auto& c : failed_cases) {
    SCOPED_TRACE(c.host + " with " + c.choice.label);
    auto failed = lookup_of(c.host, c.choice);
    ASSERT_FALSE(failed);
    const auto* unreachable = failed.error().get_if<DnsError::Unreachable>();
    ASSERT_TRUE(unreachable) << failed.error().text();
    // The name of the DNS tells who was asked: had the DoH service been tried, "My DoH" would
    // stand here.
    EXPECT_EQ(unreachable->dns, "the system's DNS");
    EXPECT_EQ(unreachable->host, c.host);
    EXPECT_FALSE(unreachable->why.empty());
  }
}

TEST_F(DnsLookup, ChosenDnsAnswersThroughTheRoute) {
  jvr_test::Dnsmasq dnsmasq({"--host-record=both.test,127.0.0.6,2001:db8::6",
                             "--host-record=six.test,2001:db8::7", "--address=/gone.test/",
                             "--host-record=mybox.lan,127.0.0.8"});
  struct Case {
    std::string host;
    DnsChoice choice;
    net::Route route;
    std::string outcome;
  };
  const std::vector<Case> cases = {
      {"both.test", plain_at(dnsmasq.port(), "dnsmasq"), {}, "127.0.0.6 2001:db8::6"},
      {"both.test", plain_at(dnsmasq.port(), "dnsmasq"), ipv4_adapter(), "127.0.0.6"},
      {"six.test", plain_at(dnsmasq.port(), "dnsmasq"), ipv4_adapter(),
       "2001:db8::7 can't be reached through Ethernet: it has no address of that kind (IPv4 or "
       "IPv6)"},
      {"gone.test",
       plain_at(dnsmasq.port(), "dnsmasq"),
       {},
       "dnsmasq says gone.test doesn't exist"},
      // Only lower-case names count as local; this one is the chosen DNS's to answer.
      {"MyBox.LAN", plain_at(dnsmasq.port(), "dnsmasq"), {}, "127.0.0.8"},
      {"files.example", DnsChoice{DnsKind::Plain{}, "Nobody"}, {}, "Nobody: no server given"},
      {"files.example",
       plain_at(jvr_test::free_loopback_port(), "Dead"),
       {},
       "couldn't look up files.example with Dead: Connection refused (os error 111)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host + " via " + c.route.label().value_or("any"));
    // Compared as text, so a case that wrongly succeeds or fails prints what it got instead.
    EXPECT_EQ(shown(lookup_of(c.host, c.choice, c.route)), c.outcome);
  }
}

TEST_F(DnsLookup, EveryCallSetsUpItsOwnResolver) {
  jvr_test::TempDir temp;
  jvr_test::TestCa ca(temp.path());
  // The certificate carries both the name the choice expects and the loopback address the server
  // listens on.
  const jvr_test::Issued leaf = ca.leaf("dns", {{"dns.test"}, {"127.0.0.1"}});
  jvr_test::TestDnsServer server({jvr_test::DnsServerOptions::Kind::Tls,
                                  {{"files.example", {"192.0.2.10"}}},
                                  leaf.cert,
                                  leaf.key});
  const DnsChoice dot{DnsKind::Tls{"dns.test", {{"127.0.0.1", server.port()}}}, "DoT"};
  // The test authority's root goes in with each call that should succeed, as DER bytes.
  const Roots trusted = {ca.cert().der};

  auto first = lookup_of("files.example", dot, {}, trusted);
  ASSERT_TRUE(first) << first.error().text();
  // Taken as a baseline and not as a fixed number, because one look-up may send several queries,
  // for instance one per address family.
  const std::size_t asked_once = server.queries();
  ASSERT_GT(asked_once, 0u);
  auto second = lookup_of("files.example", dot, {}, trusted);
  ASSERT_TRUE(second) << second.error().text();
  EXPECT_EQ(texts(*second), std::vector<std::string>{"192.0.2.10"});
  // Exactly double means the second call asked everything again. A kept answer would leave the
  // count at asked_once.
  EXPECT_EQ(server.queries(), 2 * asked_once);

  // Nothing of the earlier calls' trust is kept.
  auto untrusted = lookup_of("files.example", dot);
  // Same server and same name as before, but without the root, so the handshake has to fail.
  ASSERT_FALSE(untrusted);
  ASSERT_TRUE(untrusted.error().get_if<DnsError::Unreachable>()) << untrusted.error().text();
  EXPECT_NE(untrusted.error().text().find("invalid peer certificate"), std::string::npos)
      << untrusted.error().text();
}

}  // namespace
}  // namespace jvr_engine::dns
