/*
 * Checks how download options become a client: route, proxy, redirects, user agent and connection
 * count. A test fills in options, build() runs client_with to its end, and get() sends a real
 * request through the result to a local server. What happened is read from three sides: the
 * answer, the ServerSeen record and the headers the server received. Proxies are real programs
 * started for one test, which is skipped when they are not installed. The proxy variables of the
 * environment are unset first, so the machine's own settings don't change the results.
 */
#include "jvr_engine/download/client_with.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "jvr_engine/clients/client_builder.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_test/child.hpp"
#include "jvr_test/http_server.hpp"
#include "jvr_test/peers.hpp"
#include "jvr_test/ports.hpp"
#include "jvr_test/temp_dir.hpp"

namespace {

using namespace std::chrono_literals;
using jvr_engine::download::AsGet;
using jvr_engine::download::DownloadClient;
using jvr_engine::download::Error;
using jvr_engine::download::Options;
using jvr_engine::download::Pin;
using jvr_engine::download::Proxy;
using jvr_engine::net::Binding;
using jvr_engine::net::IpAddr;
using jvr_engine::net::Ipv4Addr;
using jvr_engine::net::NetError;
using jvr_engine::net::Route;
using jvr_engine::server::ServerSeen;
using jvr_engine::url::Url;
using jvr_test::HttpResponse;
using jvr_test::HttpServer;

// Looks in fixed folders and not in PATH, since the sbin folders are often missing from a user's
// PATH. The first match wins.
std::optional<std::filesystem::path> program(const char* name) {
  for (const char* dir : {"/usr/sbin", "/usr/bin", "/usr/local/sbin", "/usr/local/bin"}) {
    std::filesystem::path p = std::filesystem::path(dir) / name;
    if (::access(p.c_str(), X_OK) == 0) return p;
  }
  return std::nullopt;
}

bool accepts(std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A completed connection shows that some program listens on the port; nothing is sent over it.
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

// tinyproxy for one test; none when it is not installed.
std::unique_ptr<jvr_test::Tinyproxy> tinyproxy(
    std::optional<std::pair<std::string, std::string>> login = std::nullopt) {
  // Null tells the test to skip itself.
  if (!jvr_test::Tinyproxy::installed()) return nullptr;
  return std::make_unique<jvr_test::Tinyproxy>(std::move(login));
}

// A proxy program run for one test on a loopback port, its configuration in a temporary folder.
class LocalProxy {
 public:
  static std::unique_ptr<LocalProxy> dante() {
    auto exe = program("danted");
    if (!exe) return nullptr;
    auto p = std::make_unique<LocalProxy>();
    // The log goes to a file because logged_port() searches it later, and "log: connect" makes the
    // server write the lines it looks for. Both sides stay on loopback.
    std::string conf = "logoutput: " + (p->dir_ / "proxy.log").string() +
                       "\ninternal: 127.0.0.1 port = " + std::to_string(p->port_) +
                       "\nexternal: 127.0.0.1\nsocksmethod: none\nclientmethod: none\n"
                       "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n"
                       "socks pass { from: 127.0.0.0/8 to: 0.0.0.0/0 log: connect }\n";
    jvr_test::write_file(p->dir_ / "proxy.conf", conf);
    p->start(*exe, {"-f", (p->dir_ / "proxy.conf").string()});
    return p;
  }

  std::uint16_t port() const { return port_; }
  std::string hostport() const { return "127.0.0.1:" + std::to_string(port_); }
  // Whether the log names a connection to that port (dante logs each one it passes).
  bool logged_port(std::uint16_t port) const {
    // Another process writes the log, perhaps after the answer has arrived, so it is read up to 60
    // times, 50 ms apart, about 3 s in all.
    for (int i = 0; i < 60; ++i) {
      std::error_code ec;
      // The port follows the address after a dot, not a colon: port 8080 is looked for as
      // "127.0.0.1.8080".
      if (std::filesystem::exists(dir_ / "proxy.log", ec) &&
          jvr_test::read_file(dir_ / "proxy.log").find("127.0.0.1." + std::to_string(port)) !=
              std::string::npos) {
        return true;
      }
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

 private:
  void start(const std::filesystem::path& exe, const std::vector<std::string>& args) {
    child_ = std::make_unique<jvr_test::Child>(exe, args);
    // The program needs a moment to open its port. It is tried 200 times, 25 ms apart; after about
    // 5 s start() returns even if nothing listens yet.
    for (int i = 0; i < 200 && !accepts(port_); ++i)
      std::this_thread::sleep_for(25ms);
  }

  jvr_test::TempDir dir_;
  std::uint16_t port_ = jvr_test::free_loopback_port();
  // Declared last and so destroyed first, before the folder with its configuration and log.
  std::unique_ptr<jvr_test::Child> child_;
};

// Status 0 means that no answer came. A status together with an error means that the body broke
// off, and body then holds what arrived before.
struct Got {
  std::uint16_t status = 0;
  std::string body;
  std::optional<Error> error;
};

// The address is taken by value, so the coroutine has its own copy. The client is a reference and
// must outlive the read, which get() ensures by blocking until it is done.
asio::awaitable<Got> read(const DownloadClient& client, std::string address) {
  jvr_engine::http::Request request;
  request.url = *Url::parse(address);
  Got out;
  auto answer = co_await client.fetch(std::move(request));
  if (!answer) {
    out.error = Error::from(answer.error());
    co_return out;
  }
  out.status = answer->status();
  for (;;) {
    auto piece = co_await answer->chunk();
    if (!piece) {
      out.error = Error::from(piece.error());
      break;
    }
    // Here an empty piece is the end of the body.
    if (piece->empty()) break;
    out.body.append(reinterpret_cast<const char*>(piece->data()), piece->size());
  }
  co_return out;
}

// An adapter with an IPv4 address and no IPv6 one, so IPv6 targets can be refused for their
// family. Its address is from a documentation range and not one of this computer's, so a socket
// really bound to it would fail; a request that succeeds on this route was therefore not bound.
Route ethernet() {
  return Route::Bound{std::make_shared<const Binding>(
      Binding{"Ethernet", "Ethernet", 7, Ipv4Addr::parse("192.0.2.10"), std::nullopt})};
}

class ClientBuilding : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.on("/file", HttpResponse::text(200, "payload"));
    server_.on("/moved", HttpResponse::redirect(302, "/file"));
  }

  // Blocks until the client is built. The address matters even before a request, because the
  // choice of proxy and the route check depend on it.
  std::expected<DownloadClient, Error> build(const Options& options, const std::string& address,
                                             bool follow = true, ServerSeen seen = ServerSeen()) {
    return runtime_.block_on(jvr_engine::download::client_with(
        options, *Url::parse(address), std::make_shared<AsGet>(), std::move(seen), follow));
  }
  Got get(const DownloadClient& client, const std::string& address) {
    return runtime_.block_on(read(client, address));
  }
  Options options() {
    Options o;
    o.user_agent = "jvr-test";
    o.connect_timeout = 5s;
    o.read_timeout = 5s;
    return o;
  }
  // Judges by the Via header, which tinyproxy adds to what it forwards. It looks at the last
  // request the server got, so it must be called right after the request in question.
  bool via_tinyproxy() {
    auto requests = server_.requests();
    auto via = requests.empty() ? std::nullopt : requests.back().headers.get("Via");
    return via && via->find("tinyproxy") != std::string::npos;
  }

  // No proxy from the test's own environment.
  jvr_test::ScopedEnv no_http_{"http_proxy", nullptr};
  // These stand ahead of the runtime and the server, so they are in force before either starts and
  // are put back after both are gone.
  jvr_test::ScopedEnv no_https_{"https_proxy", nullptr};
  jvr_test::ScopedEnv no_https_upper_{"HTTPS_PROXY", nullptr};
  jvr_test::ScopedEnv no_all_{"all_proxy", nullptr};
  jvr_test::ScopedEnv no_all_upper_{"ALL_PROXY", nullptr};
  jvr_test::ScopedEnv runner_{"JVR_TEST_PAC_RUNNER", JVR_PAC_RUNNER_PATH};
  jvr_engine::rt::Runtime runtime_{2};
  HttpServer server_;
};

TEST_F(ClientBuilding, FollowsRedirectsOnlyWhenAskedAndRecordsTheConnection) {
  ServerSeen seen;
  // The record is passed by value, yet the test reads the result from its own copy: copies share
  // one state.
  auto direct = build(options(), server_.url("/moved"), false, seen);
  ASSERT_TRUE(direct) << direct.error().text();
  Got first = get(*direct, server_.url("/moved"));
  EXPECT_EQ(first.status, 302);
  EXPECT_FALSE(seen.seen().proxied);
  // Read after the request, since there is no connection to record before it.
  EXPECT_TRUE(seen.seen().connect.has_value());

  auto following = build(options(), server_.url("/moved"));
  ASSERT_TRUE(following);
  Got second = get(*following, server_.url("/moved"));
  EXPECT_EQ(second.status, 200);
  EXPECT_EQ(second.body, "payload");
}

TEST_F(ClientBuilding, KeepsBetweenOneAndAHundredTwentyEightIdleConnections) {
  struct Case {
    std::uint32_t count;
    std::size_t idle;
  };
  // The count is clamped to 1..128: 0 becomes 1, 8 stays and 500 becomes 128.
  for (const Case& c : {Case{0, 1}, Case{8, 8}, Case{500, 128}}) {
    SCOPED_TRACE(c.count);
    Options o = options();
    o.connection_count = c.count;
    auto client = build(o, server_.url("/file"));
    ASSERT_TRUE(client);
    EXPECT_EQ(client->client()->config().max_idle, c.idle);
  }
}

TEST_F(ClientBuilding, RefusesARedirectFromTheInternetIntoTheLocalNetwork) {
  // A name that is not this computer's, answered by the local server.
  Options o = options();
  // The pin gives the name an address without a DNS lookup, so a request to an outside name
  // arrives at the local server.
  o.pins.push_back(Pin{"files.example", {*IpAddr::parse("127.0.0.1")}});
  std::string outside = "http://files.example:" + std::to_string(server_.port());
  server_.on("/inward", HttpResponse::redirect(302, server_.url("/file")));
  auto client = build(o, outside + "/inward");
  ASSERT_TRUE(client);
  Got got = get(*client, outside + "/inward");
  ASSERT_TRUE(got.error);
  EXPECT_NE(got.error->text().find("local network"), std::string::npos) << got.error->text();
  // The same server by its own name may send the download on.
  Got same = get(*client, outside + "/moved");
  // "/moved" redirects to the relative "/file", so the host stays files.example and the redirect
  // is no step inward, although the pinned address is loopback.
  EXPECT_EQ(same.status, 200);

  struct Case {
    const char* from;
    const char* to;
    bool inward;
  };
  for (const Case& c : {Case{"http://example.com/", "http://192.168.1.1/", true},
                        Case{"http://example.com/", "http://[::1]/", true},
                        Case{"http://8.8.8.8/", "http://localhost/", true},
                        Case{"http://10.0.0.5/", "http://127.0.0.1/", true},
                        Case{"http://10.0.0.5/", "http://example.com/", false},
                        Case{"http://127.0.0.1/", "http://10.0.0.5/", false},
                        Case{"http://172.32.0.1/", "http://172.15.0.1/", false}}) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    EXPECT_EQ(jvr_engine::download::jumps_inward(*Url::parse(c.from), *Url::parse(c.to)), c.inward);
  }
}

TEST_F(ClientBuilding, ALocalServerOnABoundRouteIsNotBoundAndMayNotSendTheDownloadAway) {
  Options o = options();
  o.route = ethernet();
  auto client = build(o, server_.url("/moved"));
  ASSERT_TRUE(client) << client.error().text();
  // Bound to 192.0.2.10 the connection would fail.
  EXPECT_EQ(get(*client, server_.url("/moved")).status, 200);
  // The client was built unbound for the local server. Following this redirect with it would reach
  // the internet outside the chosen adapter, so it ends with an error that names the adapter.
  server_.on("/away", HttpResponse::redirect(302, "http://203.0.113.5/file"));
  Got away = get(*client, server_.url("/away"));
  ASSERT_TRUE(away.error);
  EXPECT_NE(away.error->text().find(NetError::Unbound{"Ethernet"}.text()), std::string::npos)
      << away.error->text();
}

TEST_F(ClientBuilding, RouteAndProxyRefusalsEndTheBuild) {
  struct Case {
    const char* name;
    Route route;
    Proxy proxy;
    std::string address;
    std::string text;
  };
  // The two flags say whether the proxy serves http and https addresses; the empty value before
  // them is the login.
  Proxy v6_proxy = Proxy::Manual{"http://[2001:db8::1]:8080", std::nullopt, true, true};
  Case cases[] = {
      {"adapter down", Route::Unavailable{"Wi-Fi"}, Proxy::None{}, "http://example.com/",
       NetError::Down{"Wi-Fi"}.text()},
      {"IPv6 proxy, IPv4 adapter", ethernet(), v6_proxy, "http://example.com/",
       NetError::Family{"Ethernet", *IpAddr::parse("2001:db8::1")}.text()},
      {"IPv6 address, IPv4 adapter", ethernet(), Proxy::None{}, "http://[2001:db8::2]/",
       NetError::Family{"Ethernet", *IpAddr::parse("2001:db8::2")}.text()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Options o = options();
    o.route = c.route;
    o.proxy = c.proxy;
    // The refusal comes from the build, so these addresses are never asked for. The second case
    // fails on the address of the proxy, although example.com itself is no problem.
    auto client = build(o, c.address);
    ASSERT_FALSE(client);
    ASSERT_TRUE(client.error().is<Error::Adapter>());
    EXPECT_EQ(client.error().text(), c.text);
  }

  struct Agent {
    const char* name;
    std::string text;
    bool builds;
  };
  // A line break would end the header line and turn the rest into a header of its own. DEL has its
  // own case because it lies above the printable characters, where a test for values below 0x20
  // misses it. A tab and bytes from 0x80 up may stand in a header value.
  const Agent agents[] = {
      {"a line break", "jvr\r\nX-Injected: 1", false},
      {"another control character", "jvr\x01", false},
      {"DEL", "jvr\x7f", false},
      {"a tab and bytes beyond ASCII", "jvr\t\xC3\xA9", true},
  };
  for (const Agent& agent : agents) {
    SCOPED_TRACE(agent.name);
    Options o = options();
    o.user_agent = agent.text;
    auto built = build(o, server_.url("/file"));
    EXPECT_EQ(built.has_value(), agent.builds);
    if (!built) {
      EXPECT_TRUE(built.error().is<Error::Http>());
    }
  }

  Options bad_proxy = options();
  // An ftp address names no kind of proxy the client can speak to, so the build fails even though
  // the download's own address is fine.
  bad_proxy.proxy = Proxy::Manual{"ftp://127.0.0.1:21", std::nullopt, true, true};
  EXPECT_FALSE(build(bad_proxy, server_.url("/file")));
}

TEST_F(ClientBuilding, AManualProxyTakesOnlyTheSchemesItIsFor) {
  auto proxy = tinyproxy();
  if (!proxy) GTEST_SKIP() << "tinyproxy is not installed";
  std::string url = "http://" + proxy->hostport();
  struct Case {
    const char* name;
    bool http;
    bool https;
    std::string address;
    bool proxied;    // recorded
    bool via_proxy;  // a plain-HTTP request went through it
  };
  // The two results can differ. The record is about the address the client was built for, while
  // the request below goes to the plain-HTTP server in every case. With "http only" and an https
  // address, the record says unproxied, yet the later http request still takes the proxy.
  for (const Case& c : {
           Case{"both", true, true, server_.url("/file"), true, true},
           Case{"http only", true, false, server_.url("/file"), true, true},
           Case{"https only", false, true, server_.url("/file"), false, false},
           Case{"http only, https address", true, false, "https://127.0.0.1:1/", false, true},
           Case{"neither", false, false, server_.url("/file"), false, false},
       }) {
    SCOPED_TRACE(c.name);
    Options o = options();
    o.proxy = Proxy::Manual{url, std::nullopt, c.http, c.https};
    ServerSeen seen;
    auto client = build(o, c.address, true, seen);
    ASSERT_TRUE(client) << client.error().text();
    EXPECT_EQ(seen.seen().proxied, c.proxied);
    Got got = get(*client, server_.url("/file"));
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(via_tinyproxy(), c.via_proxy);
  }
}

TEST_F(ClientBuilding, AProxyLoginIsSentToTheProxy) {
  auto proxy = tinyproxy(std::pair<std::string, std::string>{"user", "secret"});
  if (!proxy) GTEST_SKIP() << "tinyproxy is not installed";
  std::string url = "http://" + proxy->hostport();
  Options o = options();
  o.proxy = Proxy::Manual{url, std::nullopt, true, true};
  auto anonymous = build(o, server_.url("/file"));
  ASSERT_TRUE(anonymous);
  // 407 is the proxy's own answer to a missing login.
  EXPECT_EQ(get(*anonymous, server_.url("/file")).status, 407);

  o.proxy = Proxy::Manual{url, std::pair<std::string, std::string>{"user", "secret"}, true, true};
  auto signed_in = build(o, server_.url("/file"));
  ASSERT_TRUE(signed_in);
  Got got = get(*signed_in, server_.url("/file"));
  EXPECT_EQ(got.status, 200);
  EXPECT_EQ(got.body, "payload");
  EXPECT_TRUE(via_tinyproxy());
  // The login is meant for the proxy alone, so the server behind it must not see the header.
  EXPECT_FALSE(server_.requests().back().headers.has("Proxy-Authorization"));
}

TEST_F(ClientBuilding, ALocalProxyOnABoundRouteLetsRedirectsLeave) {
  auto proxy = tinyproxy();
  if (!proxy) GTEST_SKIP() << "tinyproxy is not installed";
  Options o = options();
  o.route = ethernet();
  o.proxy = Proxy::Manual{"http://" + proxy->hostport(), std::nullopt, true, true};
  auto client = build(o, server_.url("/moved"));
  ASSERT_TRUE(client) << client.error().text();
  Got got = get(*client, server_.url("/moved"));
  EXPECT_EQ(got.status, 200);
  EXPECT_TRUE(via_tinyproxy());

  // The rules are asked directly, so no request has to go to 203.0.113.5. Without a proxy, a local
  // server on a bound route may not redirect there; here the proxy makes the outgoing connection,
  // and both the policy and the address check let it pass.
  auto rules = client->rules();
  std::vector<Url> asked{*Url::parse(server_.url("/moved"))};
  Url away = *Url::parse("http://203.0.113.5/file");
  EXPECT_EQ(rules.policy(jvr_engine::http::Redirect{302, away, asked}),
            jvr_engine::http::RedirectDecision::Follow);
  EXPECT_FALSE(rules.check(away).has_value());
}

TEST_F(ClientBuilding, APacScriptChoosesTheProxyPerAddress) {
  auto http_proxy = tinyproxy();
  auto socks = LocalProxy::dante();
  if (!http_proxy || !socks) GTEST_SKIP() << "tinyproxy or danted is not installed";
  auto script = std::make_shared<const std::string>(
      "function FindProxyForURL(url, host) {\n"
      "  if (shExpMatch(url, '*/web/*')) return 'PROXY " +
      http_proxy->hostport() +
      "';\n"
      "  if (shExpMatch(url, '*/socks/*')) return 'SOCKS5 " +
      socks->hostport() +
      "';\n"
      "  if (shExpMatch(url, '*/odd/*')) return 'PROXY %:80; DIRECT';\n"
      "  return 'DIRECT';\n"
      "}\n");
  // Every path gets the same answer, so the path serves just to pick a branch of the script.
  server_.on_prefix(
      "/", [](const jvr_test::HttpRequest&) { return HttpResponse::text(200, "payload"); });
  struct Case {
    const char* path;
    bool proxied;
    bool via_http;
    bool via_socks;
  };
  // For "/odd/" the first entry has no usable host. It is dropped and DIRECT is taken, which
  // counts as a valid answer of the script and not as a failure of it.
  for (const Case& c : {Case{"/web/a", true, true, false}, Case{"/socks/a", true, false, true},
                        Case{"/odd/a", false, false, false}, Case{"/plain", false, false, false}}) {
    SCOPED_TRACE(c.path);
    Options o = options();
    o.proxy = Proxy::Pac{script};
    ServerSeen seen;
    auto client = build(o, server_.url(c.path), true, seen);
    ASSERT_TRUE(client) << client.error().text();
    EXPECT_FALSE(client->pac_failure.has_value());
    EXPECT_EQ(seen.seen().proxied, c.proxied);
    Got got = get(*client, server_.url(c.path));
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(via_tinyproxy(), c.via_http);
    if (c.via_socks) {
      // A SOCKS proxy passes bytes on and adds no Via header, so its log has to show that the
      // connection went through it.
      EXPECT_TRUE(socks->logged_port(server_.port()));
    }
  }
}

// An answer is a failover list: a proxy that does not answer is passed over, with an event,
// for the next entry, DIRECT included.
TEST_F(ClientBuilding, APacAnswerPassesOverProxiesThatDoNotAnswer) {
  auto http_proxy = tinyproxy();
  if (!http_proxy) GTEST_SKIP() << "tinyproxy is not installed";
  // The port was free a moment ago and nothing is started on it, so a connection to it is refused
  // at once.
  const std::string dead = "127.0.0.1:" + std::to_string(jvr_test::free_loopback_port());
  const std::string live = http_proxy->hostport();
  struct Case {
    const char* name;
    std::string answer;
    std::vector<std::string> skipped;  // the proxies passed over, in order
    bool via_proxy;
  };
  // Each entry passed over is listed, so the same dead address named as PROXY and as SOCKS5
  // appears twice. Entries after the chosen one are not tried: the dead proxy behind the live one
  // leaves no trace. Names under ".invalid" are reserved and have no address.
  const Case cases[] = {
      {"a dead first proxy", "PROXY " + dead + "; PROXY " + live + "; DIRECT", {dead}, true},
      {"a name that has no address",
       "PROXY no-such-proxy.invalid:3128; PROXY " + live,
       {"no-such-proxy.invalid:3128"},
       true},
      {"DIRECT after the dead ones",
       "PROXY " + dead + "; SOCKS5 " + dead + "; DIRECT",
       {dead, dead},
       false},
      {"a live first proxy is not passed over", "PROXY " + live + "; PROXY " + dead, {}, true},
      {"a lone proxy is taken untried", "PROXY " + live, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Options o = options();
    o.proxy = Proxy::Pac{std::make_shared<const std::string>(
        "function FindProxyForURL(url, host) { return '" + c.answer + "'; }")};
    ServerSeen seen;
    auto client = build(o, server_.url("/file"), true, seen);
    ASSERT_TRUE(client) << client.error().text();
    // An ASSERT, because the loop below indexes both lists by the same number.
    ASSERT_EQ(client->skipped_proxies.size(), c.skipped.size());
    for (std::size_t i = 0; i < c.skipped.size(); ++i) {
      EXPECT_NE(client->skipped_proxies[i].find(c.skipped[i]), std::string::npos)
          << client->skipped_proxies[i];
    }
    EXPECT_EQ(seen.seen().proxied, c.via_proxy);
    // Counted after the build, so the check below covers the download's request alone: it must
    // reach the server once, with no repeat over another entry.
    const std::size_t asked = server_.request_count();
    EXPECT_EQ(get(*client, server_.url("/file")).status, 200);
    ASSERT_EQ(server_.request_count(), asked + 1);
    EXPECT_EQ(via_tinyproxy(), c.via_proxy);
  }
  EXPECT_TRUE(http_proxy->logged("/file"));
}

TEST_F(ClientBuilding, AFailingPacScriptIsReportedAndTheSystemProxyUsed) {
  auto http_proxy = tinyproxy();
  if (!http_proxy) GTEST_SKIP() << "tinyproxy is not installed";
  jvr_test::ScopedEnv system("http_proxy", ("http://" + http_proxy->hostport()).c_str());
  jvr_test::ScopedEnv exempt("no_proxy", nullptr);
  jvr_test::ScopedEnv exempt_upper("NO_PROXY", nullptr);
  Options o = options();
  // The script loads well and throws when it is called, so the failure comes from running it for
  // an address.
  o.proxy = Proxy::Pac{std::make_shared<const std::string>(
      "function FindProxyForURL(url, host) { throw new Error('boom'); }")};
  ServerSeen seen;
  auto client = build(o, server_.url("/file"), true, seen);
  ASSERT_TRUE(client) << client.error().text();
  // The failure is handed over beside a working client: the build succeeds and the message is kept
  // for the caller to report.
  ASSERT_TRUE(client->pac_failure.has_value());
  EXPECT_FALSE(client->pac_failure->empty());
  EXPECT_TRUE(seen.seen().proxied);
  EXPECT_EQ(get(*client, server_.url("/file")).status, 200);
  EXPECT_TRUE(via_tinyproxy());
}

TEST_F(ClientBuilding, TheSystemProxyOnABoundRouteIsCheckedAndUsedForEverything) {
  auto http_proxy = tinyproxy();
  if (!http_proxy) GTEST_SKIP() << "tinyproxy is not installed";
  jvr_test::ScopedEnv system("http_proxy", ("http://" + http_proxy->hostport()).c_str());
  jvr_test::ScopedEnv exempt("no_proxy", nullptr);
  jvr_test::ScopedEnv exempt_upper("NO_PROXY", nullptr);
  Options o = options();
  o.route = ethernet();
  o.proxy = Proxy::System{};
  ServerSeen seen;
  auto client = build(o, server_.url("/file"), true, seen);
  ASSERT_TRUE(client) << client.error().text();
  EXPECT_TRUE(seen.seen().proxied);
  // Success shows that the connection to the proxy was not bound to the adapter's address.
  EXPECT_EQ(get(*client, server_.url("/file")).status, 200);
  EXPECT_TRUE(via_tinyproxy());

  // The same choice seen one layer below: the builder carries the system proxy as an explicit
  // address, and its socket hook stays empty, so nothing binds the connection.
  auto builder = jvr_engine::net::client_builder({}, ethernet(), server_.url("/file"));
  ASSERT_TRUE(builder);
  EXPECT_EQ(builder->proxy, "http://" + http_proxy->hostport());
  EXPECT_FALSE(builder->prepare_socket);  // the proxy is on this computer
}

}  // namespace
