/*
 * Exercises the two steps of asking a chosen DNS: build() turns a DnsChoice, roots and a route
 * into a Library with an ordered server list, and ask() sends a name to those servers. Faults in
 * the choice surface in the first step as Setup errors, whereas connection, time-out and
 * certificate faults surface in the second as Unreachable. The library() helper joins build_with()
 * to a hosts file of the test's own, so the machine's entries can't answer in place of the server.
 * Plain TCP, TLS and HTTPS are each run against local servers, and Through is checked by itself at
 * the end.
 */
#include "jvr_engine/dns/query.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "addresses.hpp"
#include "dns/library.hpp"
#include "jvr_engine/dns/through.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_test/dns_servers.hpp"
#include "jvr_test/ports.hpp"
#include "jvr_test/temp_dir.hpp"
#include "jvr_test/tls_ca.hpp"

namespace jvr_engine::dns {
namespace {

using namespace std::chrono_literals;
using Roots = std::vector<std::vector<std::uint8_t>>;

// The label appears in expected sentences, so tests that check an error text depend on the default
// "dnsmasq".
DnsChoice plain(std::vector<net::SocketAddr> servers, bool fallback = false,
                std::string label = "dnsmasq") {
  return DnsChoice{DnsKind::Plain{std::move(servers)}, std::move(label), fallback};
}

// A port on 127.0.0.1 that refuses connections.
std::uint16_t refusing_port() {
  return jvr_test::free_loopback_port();
}

class DnsQuery : public ::testing::Test {
 protected:
  // block_on wants results it can make empty; expected<T, E> has no such state.
  template <class T>
  T run(asio::awaitable<T> task) {
    // Moving the task into a parameter keeps it alive in the wrapper's frame while the runtime
    // drives it.
    auto wrapped = [](asio::awaitable<T> inner) -> asio::awaitable<std::optional<T>> {
      co_return co_await std::move(inner);
    };
    // Strips the added optional and hands back the task's own result, error or not.
    return *runtime_.block_on(wrapped(std::move(task)));
  }

  // A resolver that ignores the system's hosts file, unless given one.
  Library library(DnsChoice choice, Roots roots = {}, std::string hosts_text = {}) {
    // The file is written before the build and again on each call, so entries given to one library
    // don't stay for the next. With the default empty text no name is listed and the servers have
    // to answer.
    jvr_test::write_file(temp_ / "hosts", hosts_text);
    LibraryOptions options;
    options.hosts_file = temp_ / "hosts";
    // No route is set here, so servers of both address families are kept.
    auto built = run(build_with(std::move(choice), std::move(roots), net::Route{}, options));
    EXPECT_TRUE(built) << built.error().text();
    return *built;
  }

  rt::Runtime runtime_{2};
  jvr_test::TempDir temp_;
};

TEST_F(DnsQuery, SetupFailuresNameTheDns) {
  struct Case {
    DnsChoice choice;
    net::Route route;
    Roots roots;
    std::string error;
  };
  // Each row breaks one thing: the scheme, the form of the address, the family of the servers
  // against an IPv4 adapter, the number of servers, or a root that isn't a readable certificate.
  // The IPv6 rows cover addresses given for plain DNS and for DoH, which must end in the same
  // sentence.
  const std::vector<Case> cases = {
      {DnsChoice{DnsKind::Https{"http://dns.example/dns-query", {}}, "My DoH"},
       {},
       {},
       "My DoH: http://dns.example/dns-query: not an https:// address"},
      {DnsChoice{DnsKind::Https{"dns.example/dns-query", {}}, "My DoH"},
       {},
       {},
       "My DoH: dns.example/dns-query: malformed address"},
      {DnsChoice{DnsKind::Plain{{{"2001:db8::53", 53}}}, "Six"},
       ipv4_adapter(),
       {},
       "Six: none of its servers can be reached through Ethernet: it has no address of their "
       "kind (IPv4 or IPv6)"},
      {DnsChoice{DnsKind::Https{"https://dns.example/q", {ip("2001:db8::53")}}, "Six"},
       ipv4_adapter(),
       {},
       "Six: none of its servers can be reached through Ethernet: it has no address of their "
       "kind (IPv4 or IPv6)"},
      {DnsChoice{DnsKind::Plain{}, "Nobody"}, {}, {}, "Nobody: no server given"},
      {DnsChoice{DnsKind::Tls{"dns.example", {{"192.0.2.53", 853}}}, "Bad root"},
       {},
       {{0x30, 0x03, 0x01}},
       "Bad root: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    auto built = run(build(c.choice, c.roots, c.route));
    ASSERT_FALSE(built);
    ASSERT_TRUE(built.error().get_if<DnsError::Setup>());
    // An expectation that ends in ": " is a prefix. The reason for a bad root comes from the
    // certificate parser, so just the label before it is fixed.
    if (c.error.ends_with(": ")) {
      EXPECT_TRUE(built.error().text().starts_with(c.error)) << built.error().text();
    } else {
      EXPECT_EQ(built.error().text(), c.error);
    }
  }
  // The system choice has no servers of its own to set up, so build() refuses it; callers must
  // send it to the system themselves.
  const DnsChoice system_choice;
  auto system = run(build(system_choice, {}, {}));
  ASSERT_FALSE(system);
  EXPECT_TRUE(system.error().get_if<DnsError::Setup>());
}

TEST_F(DnsQuery, DohServerThatCannotBeLookedUpIsUnreachable) {
  // With no addresses listed, the server's own name has to be looked up during the build, so this
  // failure appears before any ask().
  const DnsChoice choice{DnsKind::Https{"https://jvr-no-such-host.invalid/q", {}}, "DoH"};
  auto built = run(build(choice, {}, {}));
  ASSERT_FALSE(built);
  const auto* unreachable = built.error().get_if<DnsError::Unreachable>();
  ASSERT_TRUE(unreachable) << built.error().text();
  EXPECT_EQ(unreachable->dns, "DoH");
  // The host reported is the DoH server's, since no name to resolve has been given yet.
  EXPECT_EQ(unreachable->host, "jvr-no-such-host.invalid");
  EXPECT_FALSE(unreachable->why.empty());
}

TEST_F(DnsQuery, ServersInTheOrderAskedIpv4First) {
  using P = NameServer::Protocol;
  struct Case {
    DnsChoice choice;
    net::Route route;
    std::vector<NameServer> servers;
  };
  const std::vector<Case> cases = {
      {DnsChoice{DnsKind::Https{"https://[::1]", {}}},
       {},
       {{P::Https, ip("::1"), 443, "::1", "/"}}},
      {DnsChoice{
           DnsKind::Https{"https://dns.example:8443/q", {ip("2001:db8::1"), ip("192.0.2.1")}}},
       {},
       {{P::Https, ip("192.0.2.1"), 8443, "dns.example", "/q"},
        {P::Https, ip("2001:db8::1"), 8443, "dns.example", "/q"}}},
      {DnsChoice{DnsKind::Https{"https://192.0.2.9/dns-query", {ip("192.0.2.1")}}},
       {},
       {{P::Https, ip("192.0.2.9"), 443, "192.0.2.9", "/dns-query"}}},
      {DnsChoice{
           DnsKind::Tls{"dns.example", {{"2001:db8::1", 853}, {"192.0.2.1", 8853}, {"::1", 853}}}},
       ipv4_adapter(),
       {{P::Tls, ip("192.0.2.1"), 8853, "dns.example", ""},
        {P::Tls, ip("::1"), 853, "dns.example", ""}}},
      {DnsChoice{DnsKind::Plain{{{"2001:db8::1", 53}, {"192.0.2.1", 53}}}},
       {},
       {{P::Tcp, ip("192.0.2.1"), 53, "", ""}, {P::Tcp, ip("2001:db8::1"), 53, "", ""}}},
  };
  for (const auto& c : cases) {
    // The first server names the case, so each row must expect at least one.
    SCOPED_TRACE(c.servers.front().tls_name + " " + c.servers.front().ip.to_string());
    auto built = run(build(c.choice, {}, c.route));
    ASSERT_TRUE(built) << built.error().text();
    // Reads the built list directly; nothing is sent, so the example addresses don't need to
    // exist.
    EXPECT_EQ(built->impl()->servers, c.servers);
  }
}

TEST_F(DnsQuery, AsksPlainServersOverTcp) {
  jvr_test::Dnsmasq dnsmasq({"--address=/example.test/127.0.0.5", "--address=/gone.test/",
                             "--host-record=both.test,127.0.0.6,::6"});
  const net::SocketAddr server{"127.0.0.1", dnsmasq.port()};
  // The first server refuses connections; the second answers.
  const DnsChoice choice = plain({{"127.0.0.1", refusing_port()}, server}, true);
  const Library lib = library(choice);

  // One ask() collects both families, IPv4 first.
  auto both = run(ask(lib, "both.test", choice, 443));
  ASSERT_TRUE(both) << both.error().text();
  EXPECT_EQ(texts(*both), (std::vector<std::string>{"127.0.0.6", "::6"}));

  auto only_a = run(ask(lib, "www.example.test", choice, 443));
  ASSERT_TRUE(only_a) << only_a.error().text();
  EXPECT_EQ(texts(*only_a), (std::vector<std::string>{"127.0.0.5"}));

  // A name without records does not exist, even with the fallback.
  auto gone = run(ask(lib, "gone.test", choice, 443));
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().text(), "dnsmasq says gone.test doesn't exist");

  // Fallback is off here: REFUSED is a failure of the server and not an answer about the name, so
  // with fallback on the system would be asked next.
  const DnsChoice strict = plain({server});
  auto refused = run(ask(library(strict), "unknown.test", strict, 443));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(),
            "couldn't look up unknown.test with dnsmasq: the server answered REFUSED");
}

TEST_F(DnsQuery, UnreachableDnsFallsBackToTheSystem) {
  const DnsChoice dead = plain({{"127.0.0.1", refusing_port()}}, true);
  auto fallen_back = run(ask(library(dead), "localhost", dead, 80));
  ASSERT_TRUE(fallen_back) << fallen_back.error().text();
  EXPECT_NE(std::find(fallen_back->begin(), fallen_back->end(), ip("127.0.0.1")),
            fallen_back->end());

  // A copy that differs in nothing but the flag, so the changed outcome is due to the fallback
  // alone.
  DnsChoice strict = dead;
  strict.fallback = false;
  auto failed = run(ask(library(strict), "localhost", strict, 80));
  ASSERT_FALSE(failed);
  const auto* unreachable = failed.error().get_if<DnsError::Unreachable>();
  ASSERT_TRUE(unreachable) << failed.error().text();
  EXPECT_EQ(unreachable->why, "Connection refused (os error 111)");
}

TEST_F(DnsQuery, ServerThatDoesNotAnswerInTimeIsSkipped) {
  // The final true makes this server take queries without replying, which differs from a refused
  // port: just a time-out gets past it.
  jvr_test::TestDnsServer silent({jvr_test::DnsServerOptions::Kind::Tcp, {}, {}, {}, true});
  jvr_test::TestDnsServer answering(
      {jvr_test::DnsServerOptions::Kind::Tcp, {{"files.example", {"192.0.2.10"}}}});
  struct Case {
    std::vector<net::SocketAddr> servers;
    std::string outcome;
  };
  // The silent server stands first in both rows. With a second server the look-up moves on to it
  // and succeeds; alone, its time-out becomes the reason in the error.
  const std::vector<Case> cases = {
      {{{"127.0.0.1", silent.port()}, {"127.0.0.1", answering.port()}}, "192.0.2.10"},
      {{{"127.0.0.1", silent.port()}},
       "couldn't look up files.example with Test DNS: request timed out"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.outcome);
    const DnsChoice choice = plain(c.servers, false, "Test DNS");
    // Repeats what library() does, because that helper has no way to pass a shorter time-out.
    jvr_test::write_file(temp_ / "hosts", "");
    LibraryOptions options;
    options.hosts_file = temp_ / "hosts";
    // Short enough to keep the test quick, yet long enough for the local server to answer.
    options.query_timeout = 300ms;
    auto lib = run(build_with(choice, {}, net::Route{}, options));
    ASSERT_TRUE(lib);
    auto found = run(ask(*lib, "files.example", choice, 443));
    EXPECT_EQ(found ? texts(*found).front() : found.error().text(), c.outcome);
  }
}

TEST_F(DnsQuery, HostsFileAnswersFirst) {
  jvr_test::Dnsmasq dnsmasq({"--host-record=both.test,127.0.0.6,::6"});
  const DnsChoice choice = plain({{"127.0.0.1", dnsmasq.port()}});
  // The file lists the IPv6 address first and spells the name in two ways, to show that case is
  // ignored and that IPv4 is moved to the front.
  const Library lib = library(choice, {}, "::1 both.test\n10.1.2.3 Both.Test\n");
  auto listed = run(ask(lib, "both.test", choice, 443));
  ASSERT_TRUE(listed) << listed.error().text();
  EXPECT_EQ(texts(*listed), (std::vector<std::string>{"10.1.2.3", "::1"}));
}

// The members depend on each other in order of declaration: the authority needs the base's temp_,
// which is built earlier, and the leaf needs the authority. Moving leaf_ above ca_ would use an
// object that isn't built yet.
class DnsQueryTls : public DnsQuery {
 protected:
  jvr_test::TestCa ca_{temp_.path()};
  jvr_test::Issued leaf_ = ca_.leaf("dns", {{"dns.test"}, {"127.0.0.1"}});
  std::map<std::string, std::vector<std::string>> names_ = {
      {"files.example", {"192.0.2.10", "2001:db8::10"}}};
};

TEST_F(DnsQueryTls, AsksOverTls) {
  jvr_test::TestDnsServer server(
      {jvr_test::DnsServerOptions::Kind::Tls, names_, leaf_.cert, leaf_.key});
  const DnsChoice choice{DnsKind::Tls{"dns.test", {{"127.0.0.1", server.port()}}}, "DoT"};
  // The root is handed over at build time, so ask() takes no trust settings.
  const Library lib = library(choice, {ca_.cert().der});
  auto found = run(ask(lib, "files.example", choice, 443));
  ASSERT_TRUE(found) << found.error().text();
  EXPECT_EQ(texts(*found), (std::vector<std::string>{"192.0.2.10", "2001:db8::10"}));
  auto missing = run(ask(lib, "missing.example", choice, 443));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text(), "DoT says missing.example doesn't exist");

  // The certificate must show the configured name and come from a trusted issuer.
  struct Case {
    std::string name;
    Roots roots;
  };
  // One fault per row: first a trusted issuer with a name the certificate lacks, then the right
  // name without the issuer's root.
  const std::vector<Case> refusals = {{"other.test", {ca_.cert().der}}, {"dns.test", {}}};
  for (const auto& c : refusals) {
    SCOPED_TRACE(c.name + (c.roots.empty() ? " untrusted" : ""));
    const DnsChoice wrong{DnsKind::Tls{c.name, {{"127.0.0.1", server.port()}}}, "DoT"};
    // A Library keeps the server name and roots it was built with, so each refusal needs a new
    // one.
    auto refused = run(ask(library(wrong, c.roots), "files.example", wrong, 443));
    ASSERT_FALSE(refused);
    ASSERT_TRUE(refused.error().get_if<DnsError::Unreachable>()) << refused.error().text();
    // Both rows share this part of the message; the rest differs with the cause.
    EXPECT_NE(refused.error().text().find("invalid peer certificate"), std::string::npos)
        << refused.error().text();
  }
}

TEST_F(DnsQueryTls, AsksOverHttps) {
  jvr_test::TestDnsServer server(
      {jvr_test::DnsServerOptions::Kind::Https, names_, leaf_.cert, leaf_.key});
  const std::string port = std::to_string(server.port());
  struct Case {
    std::string address;
    std::vector<net::IpAddr> addresses;
    std::string path;
  };
  // In the first row the listed address says where to connect, and dns.test is left for the
  // certificate check. In the second the host is itself the address, and the missing path becomes
  // "/".
  const std::vector<Case> cases = {
      {"https://dns.test:" + port + "/dns-query", {ip("127.0.0.1")}, "/dns-query"},
      {"https://127.0.0.1:" + port, {}, "/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    const DnsChoice choice{DnsKind::Https{c.address, c.addresses}, "DoH"};
    const Library lib = library(choice, {ca_.cert().der});
    // The mixed-case name must still match the lower-case entry in names_.
    auto found = run(ask(lib, "Files.Example", choice, 443));
    ASSERT_TRUE(found) << found.error().text();
    EXPECT_EQ(texts(*found), (std::vector<std::string>{"192.0.2.10", "2001:db8::10"}));
    // One server serves both rows, so the last path recorded is the one that belongs to this row.
    EXPECT_EQ(server.paths().back(), c.path);
  }
  const DnsChoice choice{DnsKind::Https{cases[0].address, cases[0].addresses}, "DoH"};
  auto missing = run(ask(library(choice, {ca_.cert().der}), "missing.example", choice, 443));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text(), "DoH says missing.example doesn't exist");
  // No roots are passed this time, so the test authority is unknown and the connection fails
  // before any DNS answer.
  auto untrusted = run(ask(library(choice), "files.example", choice, 443));
  ASSERT_FALSE(untrusted);
  EXPECT_NE(untrusted.error().text().find("invalid peer certificate"), std::string::npos)
      << untrusted.error().text();
}

TEST_F(DnsQuery, ThroughConnectsOverTcpOnly) {
  // An empty route binds to no adapter, so loopback targets can be reached.
  const Through through{net::Route{}};
  EXPECT_EQ(through.bind_udp().message, "JVR asks DNS over TCP only");

  // Connections to this port stay pending and are not refused, so the time-out below is what ends
  // the attempt.
  jvr_test::UnansweredPort hanging;
  const asio::ip::tcp::endpoint target(asio::ip::make_address("127.0.0.1"), hanging.port());
  auto timed_out = run(through.connect_tcp(target, 200ms));
  ASSERT_FALSE(timed_out);
  EXPECT_EQ(timed_out.error().text(), "TCP connect timed out");
  // The cause is also kept as an error code, so code can test for a time-out without reading the
  // sentence.
  EXPECT_TRUE(timed_out.error().io.is(std::errc::timed_out));

  // No records are needed: the test just wants a port that accepts TCP.
  jvr_test::Dnsmasq dnsmasq({});
  auto connected = run(through.connect_tcp(
      asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), dnsmasq.port()), std::nullopt));
  ASSERT_TRUE(connected) << connected.error().text();
  EXPECT_TRUE(connected->is_open());
}

}  // namespace
}  // namespace jvr_engine::dns
