/*
 * Runs single look-ups through test() and checks what comes back: the addresses with the time
 * taken, or the DnsError that explains the failure. Each case goes through test_of(), which turns
 * the coroutine into a plain call by blocking on the fixture's runtime. The DNS at the other end
 * is the operating system, a local dnsmasq or a loopback port where nothing listens. Expected
 * sentences are compared whole, so labels and adapter names in the cases are part of the result.
 */
#include "jvr_engine/dns/dns_test.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "addresses.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_test/dns_servers.hpp"
#include "jvr_test/ports.hpp"

namespace jvr_engine::dns {
namespace {

using Checked = std::expected<Tested, DnsError>;

// Fallback is off unless a case asks for it, so a failing server shows up as an error and isn't
// hidden by the system's answer.
DnsChoice plain_choice(std::vector<net::SocketAddr> servers, std::string label = "Test DNS",
                       bool fallback = false) {
  return DnsChoice{DnsKind::Plain{std::move(servers)}, std::move(label), fallback};
}

class DnsTest : public ::testing::Test {
 protected:
  // block_on wants results it can make empty; expected<T, E> has no such state.
  Checked test_of(DnsChoice choice, std::string host, net::Route route = {}) {
    // The task is a parameter and not a capture, so it is moved into the coroutine's own frame and
    // doesn't depend on the lambda object.
    auto wrapped = [](asio::awaitable<Checked> inner) -> asio::awaitable<std::optional<Checked>> {
      co_return co_await std::move(inner);
    };
    // The dereference removes the optional layer added above; the expected inside may still hold
    // an error, which the caller has to check.
    return *runtime_.block_on(wrapped(test(std::move(choice), std::move(host), {}, route)));
  }

  rt::Runtime runtime_{2};
};

TEST_F(DnsTest, SystemChoiceAnswersThroughTheOperatingSystem) {
  auto answered = test_of(DnsChoice{}, "localhost");
  ASSERT_TRUE(answered) << answered.error().text();
  // Looks for one address instead of comparing the list, because a system may also give ::1 for
  // localhost, in either order.
  EXPECT_NE(std::find(answered->addresses.begin(), answered->addresses.end(),
                      *net::IpAddr::parse("127.0.0.1")),
            answered->addresses.end());
  EXPECT_GT(answered->elapsed, std::chrono::steady_clock::duration::zero());

  auto failed = test_of(DnsChoice{}, "jvr-no-such-host.invalid");
  ASSERT_FALSE(failed);
  // get_if returns a null pointer for another kind of error, so the assertion has to come before
  // the fields are read.
  const auto* unreachable = failed.error().get_if<DnsError::Unreachable>();
  ASSERT_TRUE(unreachable) << failed.error().text();
  EXPECT_EQ(unreachable->dns, "the system's DNS");
  EXPECT_EQ(unreachable->host, "jvr-no-such-host.invalid");
  EXPECT_FALSE(unreachable->why.empty());
}

TEST_F(DnsTest, ChosenDnsAnswersWithoutTheResolversFilters) {
  jvr_test::Dnsmasq dnsmasq(
      {"--host-record=six.test,2001:db8::7", "--host-record=printer,127.0.0.9,2001:db8::9"});
  // dnsmasq.port() is known once the server object exists, so the choice is built after it.
  const DnsChoice choice = plain_choice({{"127.0.0.1", dnsmasq.port()}}, "dnsmasq");
  struct Case {
    std::string host;
    net::Route route;
    std::vector<std::string> addresses;
  };
  // A single label is the chosen DNS's to answer too, and an IPv4 adapter still sees IPv6
  // answers: the test shows what the DNS says.
  const std::vector<Case> cases = {
      {"six.test", ipv4_adapter(), {"2001:db8::7"}},
      {"printer", {}, {"127.0.0.9", "2001:db8::9"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    auto tested = test_of(choice, c.host, c.route);
    ASSERT_TRUE(tested) << tested.error().text();
    EXPECT_EQ(texts(tested->addresses), c.addresses);
    EXPECT_GT(tested->elapsed, std::chrono::steady_clock::duration::zero());
  }
}

TEST_F(DnsTest, ChoiceFaultsAreReportedWhole) {
  struct Case {
    DnsChoice choice;
    net::Route route;
    std::string error;
  };
  // All three must end as Setup errors. In the second case both servers are IPv6 while the adapter
  // has IPv4 alone, so the filter leaves no server to ask and the sentence speaks of the servers,
  // not of files.example.
  const std::vector<Case> cases = {
      {DnsChoice{DnsKind::Https{"http://dns.example/dns-query", {}}, "My DoH"},
       {},
       "My DoH: http://dns.example/dns-query: not an https:// address"},
      {plain_choice({{"2001:db8::53", 53}, {"2001:db8::54", 53}}, "Six"), ipv4_adapter(),
       "Six: none of its servers can be reached through Ethernet: it has no address of their "
       "kind (IPv4 or IPv6)"},
      // The route is not checked first: its absence shows through the server filter.
      {plain_choice({{"192.0.2.53", 53}}, "Quad"), net::Route::Unavailable{"VPN"},
       "Quad: none of its servers can be reached through VPN: it has no address of their kind "
       "(IPv4 or IPv6)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    auto tested = test_of(c.choice, "files.example", c.route);
    ASSERT_FALSE(tested);
    ASSERT_TRUE(tested.error().get_if<DnsError::Setup>()) << tested.error().text();
    EXPECT_EQ(tested.error().text(), c.error);
  }
}

TEST_F(DnsTest, FallbackPassesWithTheSystemsAnswer) {
  // Nothing listens there; a numeric host is one the system answers without any DNS.
  const net::SocketAddr dead{"127.0.0.1", jvr_test::free_loopback_port()};
  struct Case {
    bool fallback;
    std::string outcome;
  };
  const std::vector<Case> cases = {
      {true, "127.0.0.9"},
      {false, "couldn't look up 127.0.0.9 with Dead: Connection refused (os error 111)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fallback);
    auto tested = test_of(plain_choice({dead}, "Dead", c.fallback), "127.0.0.9");
    // Success and failure are both reduced to one string, so an unexpected error prints its
    // sentence in the mismatch.
    EXPECT_EQ(tested ? texts(tested->addresses).front() : tested.error().text(), c.outcome);
  }
}

}  // namespace
}  // namespace jvr_engine::dns
