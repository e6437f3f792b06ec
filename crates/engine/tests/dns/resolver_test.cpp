/*
 * Follows a Resolver from host name to ordered addresses: the route is checked, then pins, then
 * the system or the chosen DNS, and finally several addresses are raced by connecting to them. The
 * address that accepts first moves to the front and is remembered through winners(), which later
 * resolutions consult. run() and resolve() make the coroutines blocking for the tests. Races need
 * real sockets, so Listener supplies loopback addresses that accept, UnansweredPort ones that stay
 * silent, and addresses without a listener refuse.
 */
#include "jvr_engine/dns/resolver.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "addresses.hpp"
#include "dns/budget.hpp"
#include "dns/winners.hpp"
#include "jvr_engine/dns/attempt.hpp"
#include "jvr_engine/net/pin.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_test/dns_servers.hpp"
#include "jvr_test/ports.hpp"

namespace jvr_engine::dns {
namespace {

using namespace std::chrono_literals;
using Resolved = std::expected<std::vector<net::SocketAddr>, ResolveError>;

// The result must hold a value; callers assert that first. Answers carry port 0 because the port
// given to the Resolver serves the race and is not part of what it returns.
std::vector<std::string> ips_of(const Resolved& result) {
  std::vector<std::string> out;
  for (const auto& address : *result) {
    EXPECT_EQ(address.port, 0);
    out.push_back(address.ip);
  }
  return out;
}

// A listener on 127.0.0.x that the kernel completes connections for.
class Listener {
 public:
  // Port 0 lets the kernel pick a free port; a given port is used when two addresses must share
  // one, as a race tries a single port on all of them.
  Listener(const char* address, std::uint16_t port) {
    // SOCK_CLOEXEC keeps child processes from inheriting the socket, which could hold the port
    // open after close().
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Lets the port be bound again while connections from an earlier test linger in TIME_WAIT.
    const int on = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    ::inet_pton(AF_INET, address, &addr.sin_addr);
    socklen_t len = sizeof addr;
    // accept() is not called anywhere: once listen() succeeds, the kernel finishes handshakes into
    // the backlog, and that is enough for a connect to win. getsockname() then overwrites addr
    // with the real port.
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(fd_, 16) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      throw std::runtime_error("cannot listen");
    }
    port_ = ntohs(addr.sin_port);
  }
  ~Listener() { close(); }
  void close() {
    // Setting fd_ to -1 makes a second call harmless. A test may close early and the destructor
    // calls it again; otherwise a descriptor number reused in the meantime could be closed.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  std::uint16_t port() const { return port_; }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

class ResolverTest : public ::testing::Test {
 protected:
  // block_on wants results it can make empty; expected<T, E> has no such state.
  template <class T>
  T run(asio::awaitable<T> task) {
    auto wrapped = [](asio::awaitable<T> inner) -> asio::awaitable<std::optional<T>> {
      co_return co_await std::move(inner);
    };
    return *runtime_.block_on(wrapped(std::move(task)));
  }

  // The attempt is optional; a test passes one when it wants to read the time spent on DNS.
  Resolved resolve(const Resolver& resolver, std::string host, Attempt* attempt = nullptr) {
    return run(resolver.resolve(std::move(host), attempt));
  }

  static DnsChoice plain(std::uint16_t port, std::string label = "dnsmasq") {
    return DnsChoice{DnsKind::Plain{{{"127.0.0.1", port}}}, std::move(label)};
  }

  rt::Runtime runtime_{2};
};

TEST_F(ResolverTest, PinsAnswerWithoutAskingAnyDns) {
  jvr_test::TestDnsServer counting({jvr_test::DnsServerOptions::Kind::Tcp, {}});
  const std::vector<net::Pin> pins = {{"Files.Example", {ip("192.0.2.1")}},
                                      {"files.example", {ip("192.0.2.10")}}};
  const Resolver resolver(pins, 443, plain(counting.port()), {}, {}, 30s);
  auto found = resolve(resolver, "FILES.example");
  ASSERT_TRUE(found) << found.error().text();
  EXPECT_EQ(ips_of(found), std::vector<std::string>{"192.0.2.10"});
  EXPECT_EQ(counting.queries(), 0u);
}

TEST_F(ResolverTest, UnavailableAdapterFailsEveryResolution) {
  // A pin could answer without the network, yet the missing adapter must still come first, so the
  // pinned host is in the list below as well.
  const std::vector<net::Pin> pins = {{"files.example", {ip("192.0.2.10")}}};
  const Resolver resolver(pins, 443, DnsChoice{}, {}, net::Route::Unavailable{"VPN"}, 30s);
  for (const char* host : {"files.example", "other.example", "localhost"}) {
    SCOPED_TRACE(host);
    auto found = resolve(resolver, host);
    ASSERT_FALSE(found);
    // dns() has to be set: the fault is reported as a DNS error, not as one of the system's.
    ASSERT_TRUE(found.error().dns());
    EXPECT_EQ(found.error().text(), "the network adapter VPN is not connected");
  }
}

TEST_F(ResolverTest, SystemChoiceAndLocalNamesGoToTheSystem) {
  // A DNS that refuses connections is never asked for local names.
  const Resolver dead_dns({}, 443, plain(jvr_test::free_loopback_port()), {}, {}, 30s);
  // Success here rules out the dead DNS, which would have refused the connection.
  auto local = resolve(dead_dns, "localhost");
  ASSERT_TRUE(local) << local.error().text();
  EXPECT_FALSE(local->empty());

  const Resolver system({}, 443, DnsChoice{}, {}, {}, 30s);
  // Each resolver gets a name that leads to the system by its own path: any name for the system
  // choice, and a single label, which counts as local, for the dead DNS.
  for (const auto* resolver : {&system, &dead_dns}) {
    auto failed = resolve(
        *resolver, resolver == &system ? "jvr-no-such-host.invalid" : "jvr-no-such-host-label");
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().get_if<ResolveError::System>()) << failed.error().text();
    EXPECT_FALSE(failed.error().text().empty());
  }
}

TEST_F(ResolverTest, LookUpsAreBoundedByNineTenthsOfTheTimeOut) {
  // 30 s times 0.9 gives 27 s. Without a time-out there is no budget either, so look-ups are not
  // bounded by the resolver.
  EXPECT_EQ(Resolver({}, 443, DnsChoice{}, {}, {}, 30s).budget(), std::chrono::nanoseconds(27s));
  EXPECT_EQ(Resolver({}, 443, DnsChoice{}, {}, {}, std::nullopt).budget(), std::nullopt);
  EXPECT_EQ(no_answer_in(27s), "no answer in 27.0 s");
  EXPECT_EQ(no_answer_in(900ms), "no answer in 0.9 s");

  jvr_test::TestDnsServer silent({jvr_test::DnsServerOptions::Kind::Tcp, {}, {}, {}, true});
  // A time-out of 1000 ms leaves 900 ms for DNS, which the sentence shows as "0.9 s".
  const Resolver resolver({}, 443, plain(silent.port(), "Silent"), {}, {}, 1000ms);
  Attempt attempt;
  auto found = resolve(resolver, "slow.example", &attempt);
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error().text(), "couldn't look up slow.example with Silent: no answer in 0.9 s");
  // The waiting time is booked on the attempt even though the look-up failed; a lower bound is
  // used because timers can fire late.
  EXPECT_GE(attempt.dns(), std::chrono::nanoseconds(900ms));
}

TEST_F(ResolverTest, SetupFailureIsReportedForEveryResolution) {
  const Resolver resolver({}, 443, DnsChoice{DnsKind::Plain{}, "Nobody"}, {}, {}, 30s);
  // The first name comes back at the end to show that a repeated host gets the same error as a new
  // one.
  for (const char* host : {"a.example", "b.example", "a.example"}) {
    SCOPED_TRACE(host);
    auto found = resolve(resolver, host);
    ASSERT_FALSE(found);
    EXPECT_EQ(found.error().text(), "Nobody: no server given");
  }
}

TEST_F(ResolverTest, ConcurrentResolutionsShareOneSetUp) {
  jvr_test::Dnsmasq dnsmasq({"--host-record=both.test,127.0.0.6"});
  // Shared ownership lets the coroutine below hold the resolver for as long as both resolutions
  // run.
  auto resolver =
      std::make_shared<Resolver>(std::vector<net::Pin>{}, 443, plain(dnsmasq.port()),
                                 std::vector<std::vector<std::uint8_t>>{}, net::Route{}, 30s);
  using namespace asio::experimental::awaitable_operators;
  auto both = [](std::shared_ptr<Resolver> r) -> asio::awaitable<std::pair<Resolved, Resolved>> {
    // The operator starts both and waits for both. A failed look-up is a value inside Resolved and
    // not an exception, so it wouldn't cancel the other one. The different spelling checks that
    // case doesn't matter here either.
    auto [first, second] = co_await (r->resolve("both.test") && r->resolve("BOTH.test"));
    co_return std::pair{std::move(first), std::move(second)};
  };
  auto [first, second] = run(both(resolver));
  ASSERT_TRUE(first) << first.error().text();
  ASSERT_TRUE(second) << second.error().text();
  EXPECT_EQ(ips_of(first), std::vector<std::string>{"127.0.0.6"});
  EXPECT_EQ(ips_of(second), std::vector<std::string>{"127.0.0.6"});
}

TEST_F(ResolverTest, AddressThatAcceptsFirstIsMovedFirstAndRemembered) {
  Listener accepting("127.0.0.2", 0);
  const std::uint16_t port = accepting.port();
  const std::vector<net::Pin> pins = {
      {"race.example", {ip("127.0.0.1"), ip("127.0.0.2"), ip("127.0.0.3")}}};
  const Resolver resolver(pins, port, DnsChoice{}, {}, {}, 30s);
  // Just the winner moves; the others keep the order of the pin.
  const std::vector<std::string> won = {"127.0.0.2", "127.0.0.1", "127.0.0.3"};
  auto first = resolve(resolver, "race.example");
  ASSERT_TRUE(first) << first.error().text();
  EXPECT_EQ(ips_of(first), won);

  // Nothing accepts any more; the remembered winner still comes first.
  accepting.close();
  auto again = resolve(resolver, "race.example");
  ASSERT_TRUE(again);
  EXPECT_EQ(ips_of(again), won);
}

TEST_F(ResolverTest, SilentAddressIsOvertakenByTheNextOne) {
  jvr_test::UnansweredPort silent("127.0.0.4");
  // Takes the silent port's number, because the resolver tries the same port on each address.
  Listener accepting("127.0.0.5", silent.port());
  const std::vector<net::Pin> pins = {{"slow-first.example", {ip("127.0.0.4"), ip("127.0.0.5")}}};
  const Resolver resolver(pins, silent.port(), DnsChoice{}, {}, {}, 30s);
  auto found = resolve(resolver, "slow-first.example");
  ASSERT_TRUE(found);
  // The first address neither accepts nor refuses, so the race must start the next one without
  // waiting for it to fail.
  EXPECT_EQ(ips_of(found), (std::vector<std::string>{"127.0.0.5", "127.0.0.4"}));
}

TEST_F(ResolverTest, WithoutAWinnerTheOrderStaysAndNothingIsRemembered) {
  jvr_test::UnansweredPort silent("127.0.0.7");
  // Shares the first one's port so that both addresses are silent on the port being raced.
  jvr_test::UnansweredPort also_silent("127.0.0.8", silent.port());
  struct Case {
    std::string host;
    std::vector<net::IpAddr> ips;
  };
  // Addresses that refuse (nothing listens on 127.0.0.9 and .10), that never answer, and a
  // single address, which is not raced at all.
  const std::vector<Case> cases = {
      {"refusing.example", {ip("127.0.0.10"), ip("127.0.0.9")}},
      {"silent.example", {ip("127.0.0.8"), ip("127.0.0.7")}},
      {"single.example", {ip("127.0.0.9")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    // The pins supply the addresses, so no DNS is asked. The pairs are listed in descending order,
    // which would reveal any sorting in the result.
    const Resolver resolver({{c.host, c.ips}}, silent.port(), DnsChoice{}, {}, {}, 30s);
    auto found = resolve(resolver, c.host);
    ASSERT_TRUE(found);
    std::vector<std::string> expected;
    for (const auto& a : c.ips)
      expected.push_back(a.to_string());
    EXPECT_EQ(ips_of(found), expected);
    // Asks the memory directly with the same host and addresses; a stored loser would distort the
    // order of later resolutions.
    EXPECT_EQ(winners().recall(c.host, c.ips, Winners::Clock::now()), std::nullopt);
  }
}

TEST_F(ResolverTest, AnswersOfTheChosenDnsThroughTheRoute) {
  jvr_test::Dnsmasq dnsmasq({"--host-record=both.test,127.0.0.6,2001:db8::6"});
  // Has an IPv4 address and an empty IPv6 field, so IPv6 answers must be left out.
  const net::Route ipv4_adapter = net::Route::Bound{std::make_shared<const net::Binding>(
      net::Binding{"Ethernet", "Ethernet", 3, net::Ipv4Addr::parse("192.168.1.20"), {}})};
  struct Case {
    net::Route route;
    std::vector<std::string> ips;
  };
  const std::vector<Case> cases = {
      {net::Route{}, {"127.0.0.6", "2001:db8::6"}},
      {ipv4_adapter, {"127.0.0.6"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.route.label().value_or("any"));
    // Nothing listens on the port used for the race, so no address wins and the DNS's own order
    // can be compared.
    const Resolver resolver({}, jvr_test::free_loopback_port(), plain(dnsmasq.port()), {}, c.route,
                            30s);
    auto found = resolve(resolver, "both.test");
    ASSERT_TRUE(found) << found.error().text();
    EXPECT_EQ(ips_of(found), c.ips);
  }
}

}  // namespace
}  // namespace jvr_engine::dns
