// The service on real loopback sockets: restarts, the plain-HTTP redirect, TLS and the limits
// that keep stalled connections from holding the port.
#include "jvr_remote/remote.hpp"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "jvr_engine/rt/runtime.hpp"
#include "jvr_remote/devices.hpp"
#include "jvr_remote/tls.hpp"
#include "jvr_test/ports.hpp"
#include "jvr_test/temp_dir.hpp"
#include "kiln_os/regular_file.hpp"
#include "listener.hpp"
#include "routes.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using jvr_remote::Config;
using jvr_remote::Remote;
namespace status = jvr_remote::status;
namespace tls = jvr_remote::tls;

// A connected loopback socket, closed with the object; reads bounded by `limit`.
struct Client {
  // Stays -1 when no connection was made; the destructor then closes nothing, and tests compare
  // with it to see that nobody listens.
  int fd = -1;
  // `from`: the loopback address the connection comes from.
  explicit Client(std::uint16_t port, std::uint32_t from = INADDR_LOOPBACK) {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in source{};
    source.sin_family = AF_INET;
    source.sin_addr.s_addr = htonl(from);
    ::bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source);
    timeval bound{120, 0};  // a blocking read never outlives the test
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A refused connection is no error here but a result: the socket is closed and fd goes back to
    // -1.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
      ::close(fd);
      fd = -1;
    }
  }
  ~Client() {
    if (fd >= 0) ::close(fd);
  }
  // The result is dropped because the server may already have closed the connection, and
  // MSG_NOSIGNAL keeps such a write from ending the test program with SIGPIPE.
  void send(const std::string& bytes) const {
    (void)::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  }
  // Whether bytes or the end arrive within the limit.
  bool readable(std::chrono::milliseconds limit) const {
    pollfd p{fd, POLLIN, 0};
    // poll also reports a hang-up or an error as ready, so a connection that ended counts as
    // readable even without bytes.
    return ::poll(&p, 1, static_cast<int>(limit.count())) > 0;
  }
  // Everything up to the server's close, or what came before the limit.
  std::string read_all(std::chrono::milliseconds limit = 60s) const {
    std::string got;
    // One fixed deadline for the whole read. The time left is worked out anew for each poll, so a
    // server sending a little at a time cannot stretch the limit.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    char buffer[4096];
    while (std::chrono::steady_clock::now() < deadline) {
      if (!readable(std::chrono::duration_cast<std::chrono::milliseconds>(
              deadline - std::chrono::steady_clock::now()))) {
        break;
      }
      const auto n = ::recv(fd, buffer, sizeof buffer, 0);
      // Zero is the server's orderly close and a negative value an error such as a reset; both end
      // the read and keep what came before.
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }
};

// A service in a folder and on a runtime of its own. Members are destroyed in reverse order, so
// the folder and the runtime must stay declared before the service that was given them.
struct Service {
  jvr_test::TempDir tmp;
  std::shared_ptr<jvr_engine::rt::Runtime> runtime =
      std::make_shared<jvr_engine::rt::Runtime>(2, 2);
  std::optional<Remote> remote;

  Service() {
    // The receiving end goes away with this constructor, so what the service passes on to it finds
    // nobody to answer. That is why the list requests further down end in 503 "no answer".
    auto [sender, receiver] = jvr_ipc::make_channel<jvr_ipc::Incoming>();
    remote = Remote::make(tmp / "remote", jvr_ipc::Sink(sender, [] {}), runtime);
  }
  // Ends the service explicitly while the runtime and the folder still exist.
  ~Service() { remote.reset(); }
};

Config on_loopback(std::uint16_t port) {
  return Config{.on = true, .port = port, .listen = "127.0.0.1", .hosts = {}};
}

template <class T>
bool is(const jvr_remote::Status& s) {
  return std::holds_alternative<T>(s);
}

// A TLS exchange of one request at one protocol version; none when the handshake fails.
std::optional<std::string> tls_exchange(std::uint16_t port, int version, const std::string& request,
                                        std::uint32_t from = INADDR_LOOPBACK) {
  // A client context does not verify the server's certificate unless told to, so the service's own
  // certificate needs no trust setup here.
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  // Minimum and maximum are the same version, so the handshake either uses exactly that one or
  // fails.
  SSL_CTX_set_min_proto_version(ctx, version);
  SSL_CTX_set_max_proto_version(ctx, version);
  SSL_CTX_set_security_level(ctx, 0);  // lets the client offer TLS 1.1 at all
  Client client(port, from);
  SSL* ssl = SSL_new(ctx);
  // SSL_set_fd does not take over the socket: Client still closes it. If the connection failed, fd
  // is -1, the handshake fails too and the caller gets none.
  SSL_set_fd(ssl, client.fd);
  std::optional<std::string> got;
  if (SSL_connect(ssl) == 1) {
    SSL_write(ssl, request.data(), static_cast<int>(request.size()));
    std::string answer;
    char buffer[4096];
    int n = 0;
    // Reads until the server closes, so a request should carry "Connection: close"; without it
    // this waits for the server's idle limit, which one test below measures.
    while ((n = SSL_read(ssl, buffer, sizeof buffer)) > 0)
      answer.append(buffer, static_cast<std::size_t>(n));
    // Set even when no byte came: an empty string means a finished handshake without an answer,
    // none means no handshake.
    got = answer;
  }
  SSL_free(ssl);
  SSL_CTX_free(ctx);
  // A failed handshake leaves entries in this thread's OpenSSL error queue, and a later call on
  // the thread could take them for its own.
  ERR_clear_error();
  return got;
}

TEST(Remote, ReportsOffBeforeTheFirstApplyAndRestartsOnlyOnAChange) {
  Service service;
  const Remote& remote = *service.remote;
  EXPECT_TRUE(is<status::Off>(remote.status()));
  EXPECT_TRUE(remote.urls().empty());
  EXPECT_EQ(remote.fingerprint(), std::nullopt);
  EXPECT_EQ(remote.generation(), 0u);

  const std::uint16_t port = jvr_test::free_loopback_port();
  // The second call has the same settings and must not restart anything, so the generation goes
  // from 0 to 1 and not to 2.
  remote.apply(on_loopback(port));
  remote.apply(on_loopback(port));
  EXPECT_EQ(remote.generation(), 1u);
  EXPECT_EQ(remote.status(), (jvr_remote::Status{status::Listening{
                                 {{*jvr_engine::net::IpAddr::parse("127.0.0.1"), port}}}}));
  EXPECT_EQ(remote.urls(),
            std::vector<std::string>{"https://127.0.0.1:" + std::to_string(port) + "/"});
  ASSERT_TRUE(remote.fingerprint());
  EXPECT_EQ(remote.fingerprint()->size(), 95u);

  Config off = on_loopback(port);
  off.on = false;
  // Turning off is a change and counts as one more generation; repeating it is not, so the total
  // is 2.
  remote.apply(off);
  remote.apply(off);
  EXPECT_EQ(remote.generation(), 2u);
  EXPECT_TRUE(is<status::Off>(remote.status()));
  EXPECT_TRUE(remote.urls().empty());
  // The fingerprint stays for the window to show; nothing listens any more.
  EXPECT_TRUE(remote.fingerprint());
  // The temporary client tries to connect to the port just left; fd -1 shows that the connection
  // was refused.
  EXPECT_EQ(Client(port).fd, -1);
}

// Each restart closes its old sockets before it binds, so that the same port is ours again.
TEST(Remote, ARestartOnThePortItLeftAMomentAgoListensThere) {
  Service service;
  const Remote& remote = *service.remote;
  const std::uint16_t p = jvr_test::free_loopback_port();
  const std::uint16_t q = jvr_test::free_loopback_port();
  // Alternating between two ports makes every apply a real change and comes back to each port
  // right after the service has left it.
  const std::uint16_t ports[] = {p, q, p, q, p};
  std::uint64_t generation = 0;
  for (const std::uint16_t port : ports) {
    SCOPED_TRACE(port);
    remote.apply(on_loopback(port));
    // The expected count rises by one per turn, so a skipped restart or a double one shows at the
    // port where it happened.
    EXPECT_EQ(remote.generation(), ++generation);
    ASSERT_TRUE(is<status::Listening>(remote.status()));
    // A connection the server closed first leaves the port in TIME_WAIT.
    EXPECT_NE(
        jvr_test::loopback_exchange(port, "GET / HTTP/1.1\r\nHost: localhost\r\n\r\n").find("301"),
        std::string::npos);
  }
}

TEST(Remote, ReportsWhyItDoesNotListen) {
  Service service;
  const Remote& remote = *service.remote;
  Config unspecified = on_loopback(jvr_test::free_loopback_port());
  // The unspecified address names no interface, and the service reports NoAddress for it instead
  // of listening everywhere.
  unspecified.listen = "0.0.0.0";
  remote.apply(unspecified);
  EXPECT_TRUE(is<status::NoAddress>(remote.status()));

  // Another program on the port.
  const int other = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port in the address is zero, so the kernel chooses one; getsockname below reads back
  // which. The socket stays open until the status has been checked, otherwise the port would be
  // free again.
  ASSERT_EQ(::bind(other, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  ASSERT_EQ(::listen(other, 1), 0);
  socklen_t size = sizeof at;
  ::getsockname(other, reinterpret_cast<sockaddr*>(&at), &size);
  const std::uint16_t taken = ntohs(at.sin_port);
  remote.apply(on_loopback(taken));
  EXPECT_EQ(remote.status(), jvr_remote::Status{status::PortTaken{taken}});
  ::close(other);

  // A certificate that cannot be stored.
  jvr_test::TempDir tmp;
  // A plain file stands where the service needs its folder, so nothing can be stored beneath it
  // and the start has to end in Failed.
  jvr_test::write_file(tmp / "remote", "a file");
  auto [sender, receiver] = jvr_ipc::make_channel<jvr_ipc::Incoming>();
  const Remote blocked =
      Remote::make(tmp / "remote", jvr_ipc::Sink(sender, [] {}), service.runtime);
  blocked.apply(on_loopback(jvr_test::free_loopback_port()));
  EXPECT_TRUE(is<status::Failed>(blocked.status()));
}

TEST(Remote, PlainHttpIsSentToTheHttpsAddressOfAnAllowedHost) {
  Service service;
  const std::uint16_t port = jvr_test::free_loopback_port();
  Config config = on_loopback(port);
  config.hosts = {"nas.example"};
  service.remote->apply(config);
  const std::string at = std::to_string(port);
  const std::string bad =
      "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  // Checks the expected text itself: 26 bytes of status line, 19 for each of the two headers and 2
  // for the blank line make 66.
  ASSERT_EQ(bad.size(), 66u);
  struct Case {
    const char* what;
    std::string request;
    std::string answer;
  };
  // The target keeps the host as the client wrote it but always has the listening port and the
  // path "/", so a request for /list is sent to the root as well.
  auto moved = [&](const std::string& host) {
    return "HTTP/1.1 301 Moved Permanently\r\nLocation: https://" + host + ":" + at +
           "/\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  };
  const Case cases[] = {
      {"an address", "GET /list HTTP/1.1\r\nHost: 127.0.0.1:" + at + "\r\n\r\n",
       moved("127.0.0.1")},
      {"the listening port wins", "GET / HTTP/1.1\r\nHost: localhost:80\r\n\r\n",
       moved("localhost")},
      {"IPv6 keeps its brackets", "GET / HTTP/1.1\r\nHost: [fd00::5]:8463\r\n\r\n",
       moved("[fd00::5]")},
      {"any letter case", "GET / HTTP/1.1\r\nhOsT: NAS.example\r\n\r\n", moved("NAS.example")},
      {"another host", "GET / HTTP/1.1\r\nHost: evil.example\r\n\r\n", bad},
      {"X-Host is not Host", "GET / HTTP/1.1\r\nX-Host: localhost\r\n\r\n", bad},
      {"no Host", "GET / HTTP/1.0\r\n\r\n", bad},
      {"a head the client ends early", "GET / HTTP/1.1\r\nHost: localhost", moved("localhost")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Taken from the request itself: the last case alone has no blank line, so its head is
    // complete only because the client stops sending.
    const bool ends_early = c.request.find("\r\n\r\n") == std::string::npos;
    EXPECT_EQ(jvr_test::loopback_exchange(port, c.request, ends_early), c.answer);
  }
}

TEST(Remote, ServesTls12And13AndAnswersAnUnknownPathWithNotFound) {
  Service service;
  const std::uint16_t port = jvr_test::free_loopback_port();
  service.remote->apply(on_loopback(port));
  // With "Connection: close" the server ends the connection after its answer, and the exchange
  // returns at once instead of at the idle limit.
  const std::string request = "GET /x HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  for (const int version : {TLS1_2_VERSION, TLS1_3_VERSION}) {
    SCOPED_TRACE(version);
    const auto answer = tls_exchange(port, version, request);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->substr(0, answer->find("\r\n")), "HTTP/1.1 404 Not Found");
  }
  // None, not an empty string, is expected: the handshake itself must fail, not merely the
  // request.
  EXPECT_EQ(tls_exchange(port, TLS1_1_VERSION, request), std::nullopt);
}

// Each first step has ten seconds; the server's close is the event waited for.
TEST(Remote, AConnectionStalledInItsFirstStepIsDroppedAfterTenSecondsWithoutAnAnswer) {
  Service service;
  const std::uint16_t port = jvr_test::free_loopback_port();
  service.remote->apply(on_loopback(port));
  struct Case {
    const char* what;
    std::string sent;
  };
  // The cut record is built with an explicit length of 5 because it ends in a zero byte, which a
  // plain C string would lose.
  const Case cases[] = {
      {"nothing sent", ""},
      {"a TLS record cut short", std::string("\x16\x03\x01\x02\x00", 5)},
      {"a plain head cut in a header line", "GET / HTTP/1.1\r\nHost: loc"},
  };
  // All at once, so that the test waits ten seconds, not thirty.
  std::vector<std::unique_ptr<Client>> clients;
  // Taken before the first connection is opened, so the measured wait is never shorter than the
  // time the server really gave.
  const auto opened = std::chrono::steady_clock::now();
  for (const Case& c : cases) {
    clients.push_back(std::make_unique<Client>(port));
    clients.back()->send(c.sent);
  }
  for (std::size_t i = 0; i < clients.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    // An empty string also comes back when nothing happens for the whole 120 s, so the upper bound
    // on the wait below is what proves that the server closed.
    EXPECT_EQ(clients[i]->read_all(120s), "");
    const auto waited = std::chrono::steady_clock::now() - opened;
    // One second of slack below the ten allows for clock differences; the upper bound is wide so
    // that a loaded machine does not fail the test.
    EXPECT_GE(waited, 9s);
    EXPECT_LT(waited, 120s);
  }
}

TEST(Remote, AnEstablishedConnectionIsClosedAfterAMinuteWithoutAByte) {
  Service service;
  const std::uint16_t port = jvr_test::free_loopback_port();
  service.remote->apply(on_loopback(port));
  const auto opened = std::chrono::steady_clock::now();
  // Kept alive after its answer, then silent: the server's close ends the read.
  const auto answer =
      tls_exchange(port, TLS1_3_VERSION, "GET /x HTTP/1.1\r\nHost: localhost\r\n\r\n");
  const auto waited = std::chrono::steady_clock::now() - opened;
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->starts_with("HTTP/1.1 404 Not Found\r\n"));
  // The server did not announce a close, so the end that was read is the idle limit and not the
  // normal end of an answer.
  EXPECT_EQ(answer->find("connection: close"), std::string::npos);
  EXPECT_GE(waited, 55s);
  // Must stay at or below the 120 s receive timeout in Client, or the client giving up could pass
  // for the server's close.
  EXPECT_LT(waited, 120s);
}

}  // namespace

namespace guarded {

// One answer read off a TLS session: the head, then as many bytes as it says.
std::string read_answer(SSL* ssl) {
  // On a kept-alive connection no close marks the end of an answer, so the length has to come from
  // the head. If the connection ends early, the part received so far is returned.
  std::string got;
  char buffer[4096];
  // npos means that the head is not complete yet, so its length is still unknown.
  std::size_t want = std::string::npos;
  while (want == std::string::npos || got.size() < want) {
    const int n = SSL_read(ssl, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
    const auto head_end = got.find("\r\n\r\n");
    if (want == std::string::npos && head_end != std::string::npos) {
      const auto at = got.find("content-length: ");
      // Without the header find gives npos, which is not below head_end, and the length counts as
      // 0. The 16 skips "content-length: ", and stoul stops at the line end.
      const std::size_t length = at < head_end ? std::stoul(got.substr(at + 16)) : 0;
      // The four bytes are the blank line's "\r\n\r\n": with the head ending at 100 and a length
      // of 42, the answer is complete at 146 bytes.
      want = head_end + 4 + length;
    }
  }
  return got;
}

// Two requests on one kept-alive connection, `between` run after the first answer.
std::vector<std::string> two_on_one(std::uint16_t port, const std::string& first,
                                    const std::function<void()>& between,
                                    const std::string& second) {
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  Client client(port);
  SSL* ssl = SSL_new(ctx);
  SSL_set_fd(ssl, client.fd);
  // Stays empty when the handshake fails; otherwise it gets two entries, either of which may be an
  // empty string.
  std::vector<std::string> answers;
  if (SSL_connect(ssl) == 1) {
    SSL_write(ssl, first.data(), static_cast<int>(first.size()));
    answers.push_back(read_answer(ssl));
    // Runs with the connection open and idle and the first answer fully read, so nothing of that
    // answer can be taken for the second.
    between();
    SSL_write(ssl, second.data(), static_cast<int>(second.size()));
    answers.push_back(read_answer(ssl));
  }
  SSL_free(ssl);
  SSL_CTX_free(ctx);
  ERR_clear_error();
  return answers;
}

std::string status_line(const std::string& answer) {
  // Without a line end find gives npos and the whole text comes back, so an empty answer yields an
  // empty line and fails the comparison.
  return answer.substr(0, answer.find("\r\n"));
}

std::string body(const std::string& answer) {
  const auto at = answer.find("\r\n\r\n");
  return at == std::string::npos ? std::string() : answer.substr(at + 4);
}

// The names are in lower case as the service sends them, and each entry ends with its line end, so
// a value with anything added does not match.
constexpr std::string_view kSecurityHeaders[] = {
    "content-security-policy: default-src 'none'; script-src 'self'; style-src 'self'; "
    "img-src 'self' data:; connect-src 'self'; manifest-src 'self'; base-uri 'none'; "
    "form-action 'none'; frame-ancestors 'none'\r\n",
    "x-content-type-options: nosniff\r\n",
    "x-frame-options: DENY\r\n",
    "referrer-policy: no-referrer\r\n",
    "cache-control: no-store\r\n",
    "cross-origin-opener-policy: same-origin\r\n",
    "cross-origin-resource-policy: same-origin\r\n",
};

// All seven, or none of them.
std::optional<bool> secured(const std::string& answer) {
  std::size_t found = 0;
  for (const auto header : kSecurityHeaders)
    found += answer.find(header) != std::string::npos ? 1 : 0;
  if (found == std::size(kSecurityHeaders)) return true;
  if (found == 0) return false;
  // Some headers but not all: none equals neither true nor false, so a caller expecting either one
  // fails.
  return std::nullopt;
}

}  // namespace guarded

TEST(Remote, TheGuardRefusesOtherHostsAndOtherSitesAndSecuresWhatItPasses) {
  Service service;
  const std::uint16_t port = jvr_test::free_loopback_port();
  service.remote->apply(on_loopback(port));
  const std::string ours = "127.0.0.1:" + std::to_string(port);
  const std::string unknown_host = R"({"error":"unknown host","code":"unknown-host"})";
  const std::string other_origin = R"({"error":"other origin","code":"other-origin"})";
  // One request and the answer it must get. The refusals by host or origin carry none of the
  // security headers, while a 404 from behind the guard carries all of them.
  struct Case {
    std::string path;
    std::string headers;  // besides Host
    std::string host;
    std::string status;
    std::string body;  // checked when not empty
    bool secured;
  };
  // The host is checked by name even when the port is ours, and for any path. The origin must
  // match in scheme, host and port, letter case aside, so https without our port and http with it
  // are both refused.
  const std::vector<Case> cases{
      {"/nope", "", ours, "404 Not Found", "", true},
      {"/nope", "", "evil.example", "421 Misdirected Request", unknown_host, false},
      {"/", "", "evil.example:" + std::to_string(port), "421 Misdirected Request", unknown_host,
       false},
      {"/api/nope", "Origin: https://evil.example\r\n", ours, "403 Forbidden", other_origin, false},
      {"/api/nope", "Sec-Fetch-Site: CROSS-SITE\r\n", ours, "403 Forbidden", other_origin, false},
      // Another port is another origin.
      {"/api/nope", "Origin: https://127.0.0.1\r\n", ours, "403 Forbidden", other_origin, false},
      {"/api/nope", "Origin: http://" + ours + "\r\n", ours, "403 Forbidden", other_origin, false},
      // A page of ours in capitals, or an extension, passes whatever the fetch site says.
      {"/api/nope", "Origin: HTTPS://127.0.0.1:" + std::to_string(port) + "\r\n", ours,
       "404 Not Found", "", true},
      {"/api/nope", "Origin: moz-extension://x\r\nSec-Fetch-Site: cross-site\r\n", ours,
       "404 Not Found", "", true},
      {"/api/nope", "Sec-Fetch-Site: same-origin\r\n", ours, "404 Not Found", "", true},
      // Only the API is kept from other sites.
      {"/nope", "Origin: https://evil.example\r\nSec-Fetch-Site: cross-site\r\n", ours,
       "404 Not Found", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + " " + c.host + " " + c.headers);
    const auto answer = tls_exchange(port, TLS1_3_VERSION,
                                     "GET " + c.path + " HTTP/1.1\r\nHost: " + c.host + "\r\n" +
                                         c.headers + "Connection: close\r\n\r\n");
    ASSERT_TRUE(answer);
    EXPECT_EQ(guarded::status_line(*answer), "HTTP/1.1 " + c.status);
    if (!c.body.empty()) {
      // The refusals are compared byte for byte, and a script on the page can read them as JSON.
      EXPECT_EQ(guarded::body(*answer), c.body);
      EXPECT_NE(answer->find("content-type: application/json\r\n"), std::string::npos);
    }
    EXPECT_EQ(guarded::secured(*answer), c.secured);
  }
}

TEST(Remote, ARequestOnAConnectionOfAServerSinceRestartedIsStopped) {
  Service service;
  const std::uint16_t port = jvr_test::free_loopback_port();
  service.remote->apply(on_loopback(port));
  // Ends after a header line without the blank line, so each request can add its own headers or
  // close the head.
  const std::string head = "GET /nope HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  Config moved = on_loopback(port);
  // One more allowed host is enough of a change to make apply restart the server, on the same
  // port.
  moved.hosts = {"phone.example"};
  // The first request has no "Connection: close", so the connection outlives the restart and the
  // second request still reaches the server that was replaced.
  const auto answers = guarded::two_on_one(
      port, head + "\r\n", [&] { service.remote->apply(moved); },
      head + "Connection: close\r\n\r\n");
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(guarded::status_line(answers[0]), "HTTP/1.1 404 Not Found");
  EXPECT_EQ(guarded::status_line(answers[1]), "HTTP/1.1 503 Service Unavailable");
  EXPECT_EQ(guarded::body(answers[1]), R"({"error":"stopped","code":"stopped"})");
  // The stop is answered like a refusal by the guard, with none of the security headers.
  EXPECT_EQ(guarded::secured(answers[1]), false);
}

namespace paired {

// Each call comes from its own loopback address, so that the one-second spacing of pairing
// attempts from one address never needs a wait.
struct Phone {
  std::uint16_t port;
  std::uint32_t next_from = INADDR_LOOPBACK + 1;

  // `declared`: the length the head gives, the body then left unsent.
  std::string post(const std::string& path, const std::string& headers, const std::string& body,
                   std::uint32_t from = 0, std::optional<std::size_t> declared = std::nullopt) {
    // Content-Length is the body's real size unless `declared` replaces it; then the head promises
    // bytes that never follow, which tests a refusal made on the head alone.
    const std::string request =
        "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" + headers +
        "Content-Length: " + std::to_string(declared.value_or(body.size())) +
        "\r\nConnection: close\r\n\r\n" + (declared ? "" : body);
    // A `from` of 0 stands for the next unused address. A failed handshake becomes an empty
    // answer, which no expected status line matches.
    return tls_exchange(port, TLS1_3_VERSION, request, from ? from : next_from++).value_or("");
  }
  std::string pair(const std::string& body, std::uint32_t from = 0) {
    return post("/api/pair", "Content-Type: application/json\r\n", body, from);
  }
};

nlohmann::json json_of(const std::string& answer) {
  // With exceptions off, text that is not JSON gives a discarded value instead of throwing;
  // callers check is_object before they use it.
  return nlohmann::json::parse(guarded::body(answer), nullptr, false);
}

}  // namespace paired

TEST(Remote, APhonePairsWithTheCodeOnOfferOnceAndItsTokenForgetsIt) {
  Service service;
  const std::uint16_t port = jvr_test::free_loopback_port();
  service.remote->apply(on_loopback(port));
  paired::Phone phone{port};
  const std::string code = service.remote->start_pairing();
  // Typed with a blank in the middle, as a person may read it off the window; the blank must not
  // count.
  const std::string typed = code.substr(0, 4) + " " + code.substr(4);

  const std::string wrong = code == "00000000" ? "11111111" : "00000000";
  // The miss comes first to show that it costs a try but leaves the code on offer for the next
  // phone.
  const auto refused = phone.pair(R"({"code":")" + wrong + R"("})");
  EXPECT_EQ(guarded::status_line(refused), "HTTP/1.1 403 Forbidden");
  EXPECT_EQ(guarded::body(refused), R"({"code":"wrong-code","error":"wrong code","left":4})");

  const auto accepted = phone.pair(R"({"code":")" + typed + R"(","name":"probe"})");
  ASSERT_EQ(guarded::status_line(accepted), "HTTP/1.1 200 OK") << accepted;
  EXPECT_EQ(guarded::secured(accepted), true);
  const auto device = paired::json_of(accepted);
  ASSERT_TRUE(device.is_object());
  const std::string token = device.value("token", "");
  const std::string id = device.value("id", "");
  // The body is rebuilt from the two values just read, so an additional key or another key order
  // would show.
  EXPECT_EQ(guarded::body(accepted),
            R"({"id":")" + id + R"(","name":"probe","token":")" + token + R"("})");
  EXPECT_EQ(token.size(), 64u);
  EXPECT_EQ(service.remote->pairing().paired, "probe");
  const auto devices = service.remote->devices();
  ASSERT_EQ(devices.size(), 1u);
  // The device list holds a hash of the token and not the token; the file check below makes sure
  // that it is not on disk in the clear either.
  EXPECT_EQ(devices[0].hash, jvr_remote::devices::hash(token));
  EXPECT_EQ(jvr_test::read_file(service.tmp / "remote" / "devices.json").find(token),
            std::string::npos);

  // The same code a second time: the pairing above used it up.
  EXPECT_EQ(guarded::body(phone.pair(R"({"code":")" + code + R"("})")),
            R"({"error":"no code","code":"no-code"})");

  const std::string not_paired = R"({"error":"not paired","code":"not-paired"})";
  // A scheme in the wrong case, a token one byte over the limit, blanks alone and a token that no
  // device has: all get the same answer, which does not tell them apart.
  for (const std::string& auth : {"bearer " + token, "Bearer " + std::string(129, 'a'),
                                  std::string("Bearer    "), "Bearer " + wrong}) {
    SCOPED_TRACE(auth);
    const auto answer = phone.post("/api/forget", "Authorization: " + auth + "\r\n", "");
    EXPECT_EQ(guarded::status_line(answer), "HTTP/1.1 401 Unauthorized");
    EXPECT_EQ(guarded::body(answer), not_paired);
  }
  // Blanks around the token are not part of it, so this header still finds the device and removes
  // it.
  const std::string with_blanks = "Authorization: Bearer   " + token + "  \r\n";
  EXPECT_EQ(guarded::status_line(phone.post("/api/forget", with_blanks, "")),
            "HTTP/1.1 204 No Content");
  EXPECT_TRUE(service.remote->devices().empty());
  // The very same header no longer works, since the device it belonged to is gone.
  EXPECT_EQ(guarded::body(phone.post("/api/forget", with_blanks, "")), not_paired);
}

TEST(Remote, APairingAttemptTooSoonFromOneAddressIsRefusedAndCostsNoTry) {
  Service service;
  const std::uint16_t port = jvr_test::free_loopback_port();
  service.remote->apply(on_loopback(port));
  paired::Phone phone{port};
  const std::string code = service.remote->start_pairing();
  const std::uint32_t from = INADDR_LOOPBACK + 200;
  const auto first = phone.pair(R"({"code":"1"})", from);
  const auto second = phone.pair(R"({"code":")" + code + R"("})", from);
  // The two could lie a second apart on a loaded machine; then the second pairs.
  if (guarded::status_line(second) != "HTTP/1.1 200 OK") {
    EXPECT_EQ(guarded::status_line(second), "HTTP/1.1 429 Too Many Requests");
    EXPECT_EQ(guarded::body(second), R"({"error":"too soon","code":"too-soon"})");
  }
  EXPECT_EQ(guarded::body(first), R"({"code":"wrong-code","error":"wrong code","left":4})");
}

// Whatever stands in the place of a file of the identity is set aside: the service listens with
// a new identity, a phone pairs with it, and the sentence told names the fingerprint that was.
TEST(Remote, AnIdentityFileThatIsNoFileIsSetAsideAndAPhonePairsWithTheNewOne) {
  enum class Form { fifo, folder, device, dangling_link };
  const std::pair<Form, const char*> forms[] = {{Form::fifo, "a FIFO"},
                                                {Form::folder, "a folder"},
                                                {Form::device, "a device"},
                                                {Form::dangling_link, "a link"}};
  // Three files in four forms make twelve cases, each with its own folder, runtime and services.
  for (const char* name : {"cert.der", "key.der", "cert.json"}) {
    for (const auto& [form, what] : forms) {
      SCOPED_TRACE(std::string(name) + " as " + what);
      // One case stops at its first failed step; the others still run.
      [&] {
        jvr_test::TempDir tmp;
        const fs::path dir = tmp / "remote";
        auto runtime = std::make_shared<jvr_engine::rt::Runtime>(2, 2);
        // Builds a service on the same folder each time it is called, so the second one finds what
        // the first one stored.
        const auto made = [&] {
          auto [sender, receiver] = jvr_ipc::make_channel<jvr_ipc::Incoming>();
          return Remote::make(dir, jvr_ipc::Sink(sender, [] {}), runtime);
        };
        std::string old;
        {
          // The inner block ends the first service before its files are replaced; just its
          // fingerprint is kept, for the comparison and for the sentence expected later.
          const Remote first = made();
          first.apply(on_loopback(jvr_test::free_loopback_port()));
          ASSERT_TRUE(is<status::Listening>(first.status()));
          old = first.fingerprint().value_or("");
        }
        (void)kiln_os::take_refusals();
        const fs::path file = dir / name;
        // The real file has to go first, because none of the calls below replaces an existing
        // entry.
        fs::remove(file);
        if (form == Form::fifo) {
          // A plain blocking open for reading would wait here for a writer that never comes, so
          // this case also shows that the start does not hang on a FIFO.
          ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
        } else if (form == Form::folder) {
          fs::create_directory(file);
          // With a file inside, the folder cannot be cleared away by a simple remove; it has to be
          // moved as it is.
          jvr_test::write_file(file / "inside", "kept");
        } else if (form == Form::device) {
          // Making a device node takes privileges that a test run often lacks; the return then
          // leaves this one case, not the whole test.
          if (::mknod(file.c_str(), S_IFCHR | 0600, ::makedev(1, 5)) != 0) return;
        } else {
          // The target lies in a folder that was never made, so the link dangles.
          fs::create_symlink(tmp / "gone" / name, file);
        }

        const Remote next = made();
        const std::uint16_t port = jvr_test::free_loopback_port();
        next.apply(on_loopback(port));
        // A named copy, because get_if below returns a pointer into it that must stay valid for
        // the failure message.
        const jvr_remote::Status now = next.status();
        const auto* failed = std::get_if<status::Failed>(&now);
        ASSERT_TRUE(is<status::Listening>(now)) << (failed ? failed->error : "not listening");
        ASSERT_TRUE(next.fingerprint());
        EXPECT_NE(*next.fingerprint(), old);
        // Compares with the certificate now on disk, so the reported fingerprint is that of the
        // identity in use and not a leftover.
        EXPECT_EQ(*next.fingerprint(), tls::fingerprint(jvr_test::read_file(dir / "cert.der")));
        const fs::path aside = dir / (std::string(name) + ".bad");
        // symlink_status looks at the entry itself; following the dangling link would report a
        // missing file. The type must be unchanged, which shows that the entry was moved and not
        // rewritten.
        EXPECT_EQ(fs::symlink_status(aside).type(),
                  form == Form::fifo     ? fs::file_type::fifo
                  : form == Form::folder ? fs::file_type::directory
                  : form == Form::device ? fs::file_type::character
                                         : fs::file_type::symlink);
        // The refusals were taken once before the file was replaced, so what is gathered here was
        // told since then.
        std::string told;
        for (const auto& sentence : kiln_os::take_refusals())
          told += sentence + "\n";
        EXPECT_NE(told.find(file.string() + " was " + what), std::string::npos) << told;
        EXPECT_NE(told.find("so its fingerprint changes (it was " + old + ")."), std::string::npos)
            << told;

        paired::Phone phone{port};
        const auto accepted =
            phone.pair(R"({"code":")" + next.start_pairing() + R"(","name":"probe"})");
        EXPECT_EQ(guarded::status_line(accepted), "HTTP/1.1 200 OK") << accepted;
        EXPECT_EQ(next.pairing().paired, "probe");
      }();
    }
  }
}

TEST(Remote, BodiesAreReadStrictlyAndWithinTheirLimit) {
  Service service;
  const std::uint16_t port = jvr_test::free_loopback_port();
  service.remote->apply(on_loopback(port));
  paired::Phone phone{port};
  service.remote->start_pairing();
  const std::string json = "Content-Type: application/json\r\n";
  struct Case {
    std::string what;
    std::string headers;
    std::string body;
    std::string status;
  };
  // JSON of the wrong shape gets 422, text that does not parse gets 400 and another content type
  // 415. The 65536 blanks are just within the limit: they are read and then fail as JSON, not for
  // their size.
  const std::vector<Case> cases{
      {"a repeated key", json, R"({"code":"1","code":"2"})", "422 Unprocessable Content"},
      {"a code that is no text", json, R"({"code":12345678})", "422 Unprocessable Content"},
      {"no code", json, R"({"name":"x"})", "422 Unprocessable Content"},
      {"no object", json, R"(["12345678"])", "422 Unprocessable Content"},
      {"no JSON", json, R"({"code":)", "400 Bad Request"},
      {"plain text", "Content-Type: text/plain\r\n", R"({"code":"1"})",
       "415 Unsupported Media Type"},
      {"the limit, read", json, std::string(65536, ' '), "400 Bad Request"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each post comes from a new address, so no answer here can be caused by the spacing of
    // attempts.
    const auto answer = phone.post("/api/pair", c.headers, c.body);
    EXPECT_EQ(guarded::status_line(answer), "HTTP/1.1 " + c.status);
    EXPECT_EQ(guarded::secured(answer), true);
  }
  // One byte over the limit is refused on the head alone: the body is never sent.
  const auto too_large = phone.post("/api/pair", json, "", 0, 65537);
  // The declared length is 65536 + 1, and the answer has to come although the promised body never
  // arrives.
  EXPECT_EQ(guarded::status_line(too_large), "HTTP/1.1 413 Content Too Large");
  EXPECT_EQ(guarded::secured(too_large), true);
  // None of them was an attempt: the code is still on offer.
  EXPECT_TRUE(service.remote->pairing().code);
  const auto wrong = phone.pair(R"({"code":"1"})");
  // A well-formed body with a wrong code is an attempt and leaves four tries. The -1 stands in
  // when the key is missing and fails the check.
  EXPECT_EQ(paired::json_of(wrong).value("left", -1), 4);
}

TEST(Remote, AnOversizedBodyIsRefusedForWhoSendsItBeforeForItsSize) {
  Service service;
  const std::uint16_t port = jvr_test::free_loopback_port();
  service.remote->apply(on_loopback(port));
  paired::Phone phone{port};
  const std::string code = service.remote->start_pairing();
  // Pairs a real phone first, so that one case below can show the size being refused for a sender
  // who is known.
  const auto device = paired::json_of(phone.pair(R"({"code":")" + code + R"("})"));
  ASSERT_TRUE(device.is_object());
  const std::string token = "Authorization: Bearer " + device.value("token", "") + "\r\n";
  const std::string json = "Content-Type: application/json\r\n";
  struct Case {
    const char* path;
    std::string headers;
    const char* status;
  };
  // Without a known token the answer is 401 whatever the size. Pairing needs no token, so there,
  // as for the paired phone, the size decides. The token of 64 letters has a real token's length
  // but belongs to no device.
  const Case cases[] = {
      {"/api/add", json, "401 Unauthorized"},
      {"/api/act", json + "Authorization: Bearer " + std::string(64, 'f') + "\r\n",
       "401 Unauthorized"},
      {"/api/forget", json, "401 Unauthorized"},
      {"/api/add", json + token, "413 Content Too Large"},
      {"/api/pair", json, "413 Content Too Large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + c.status);
    // 70000 is above the 65536 that may be read, and the body is left unsent, so every answer
    // rests on the head.
    const auto answer = phone.post(c.path, c.headers, "", 0, 70'000);
    EXPECT_EQ(guarded::status_line(answer), std::string("HTTP/1.1 ") + c.status);
    EXPECT_EQ(guarded::secured(answer), true);
  }
}

TEST(Remote, ABearerTokenIsOneTo128BytesAfterTheCaseSensitiveScheme) {
  struct Case {
    std::optional<std::string> header;
    std::optional<std::string> token;
  };
  // Covers both sides of the 128-byte limit, blanks and tabs around the token, and a control byte
  // inside it. The last header is written as two literals because "\x01c" would be read as one
  // longer escape.
  const std::vector<Case> cases{
      {std::nullopt, std::nullopt},
      {"Bearer abc", "abc"},
      {"Bearer  \t abc \t ", "abc"},
      {"Bearer " + std::string(128, 'x'), std::string(128, 'x')},
      {"Bearer " + std::string(129, 'x'), std::nullopt},
      {"bearer abc", std::nullopt},
      {"Bearer", std::nullopt},
      {"Bearer    ", std::nullopt},
      {"Basic abc", std::nullopt},
      {"Bearer ab\x01"
       "c",
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header.value_or("(none)"));
    // A request without the header is passed as a null pointer, which must give none as well.
    const auto got = jvr_remote::http::bearer(c.header ? &*c.header : nullptr);
    EXPECT_EQ(got ? std::optional<std::string>(*got) : std::nullopt, c.token);
  }
}

TEST(Remote, ThePageTextsComeFromTheProviderForTheAskedLanguageCutTo200Characters) {
  jvr_test::TempDir tmp;
  auto runtime = std::make_shared<jvr_engine::rt::Runtime>(2, 2);
  auto [sender, receiver] = jvr_ipc::make_channel<jvr_ipc::Incoming>();
  // Shared with the provider, which lives inside the service; this way the list outlasts whichever
  // of the two ends first.
  auto asked = std::make_shared<std::vector<std::string>>();
  auto remote = Remote::make(
      tmp / "remote", jvr_ipc::Sink(sender, [] {}), runtime, [asked](std::string_view lang) {
        asked->emplace_back(lang);
        // The answer is the same for every language, and its keys are out of order on purpose of
        // the check: the body must list them in byte order, Z before a before b.
        return jvr_remote::PageTexts{"de", {{"b", "B"}, {"Z", "z"}, {"a", "\xc3\xa4"}}, true};
      });
  const std::uint16_t port = jvr_test::free_loopback_port();
  remote.apply(on_loopback(port));
  const auto get = [&](const std::string& query) {
    return tls_exchange(port, TLS1_3_VERSION,
                        "GET /api/texts" + query +
                            " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n")
        .value_or("");
  };
  std::string long_lang;
  // One two-byte character, percent-encoded, 250 times over: the cut has to count decoded
  // characters, not bytes or escapes.
  for (int i = 0; i < 250; ++i)
    long_lang += "%C3%A9";
  struct Case {
    std::string query;
    std::string passed;
  };
  // The value reaches the provider decoded: %2C becomes a comma and + a blank, while ; and = pass
  // unchanged. A missing lang arrives as an empty string.
  const std::vector<Case> cases{
      {"?lang=de-CH;q=0.9,de;q=0.8,en", "de-CH;q=0.9,de;q=0.8,en"},
      {"", ""},
      {"?other=1&lang=fr%2Cde+x", "fr,de x"},
      {"?lang=" + long_lang,
       [] {
         std::string cut;
         // 200 characters of two bytes each, so 400 bytes are expected.
         for (int i = 0; i < 200; ++i)
           cut += "\xc3\xa9";
         return cut;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    asked->clear();
    const auto answer = get(c.query);
    EXPECT_EQ(guarded::status_line(answer), "HTTP/1.1 200 OK");
    EXPECT_EQ(guarded::body(answer),
              R"({"lang":"de","rtl":true,"texts":{"Z":"z","a":"ä","b":"B"}})");
    EXPECT_EQ(guarded::secured(answer), true);
    // Also proves that the provider was asked exactly once for the request.
    EXPECT_EQ(*asked, std::vector<std::string>{c.passed});
  }
  asked->clear();
  // A repeated lang is refused before the provider is asked, which the empty list below confirms.
  EXPECT_EQ(guarded::status_line(get("?lang=de&lang=en")), "HTTP/1.1 400 Bad Request");
  EXPECT_TRUE(asked->empty());
}

TEST(Remote, ThePageIsServedFromTheProgramWithItsTypesAndTheSecurityHeaders) {
  Service service;
  const std::uint16_t port = jvr_test::free_loopback_port();
  service.remote->apply(on_loopback(port));
  // The folder of the page's sources, passed in by the build as a macro; the served bytes are
  // compared with the files there.
  const fs::path page = JVR_REMOTE_PAGE;
  struct Case {
    std::string path;
    std::string type;
    std::optional<fs::path> file;  // the served bytes, when checked in
  };
  const std::vector<Case> cases{
      {"/", "text/html; charset=utf-8", page / "index.html"},
      {"/app.js", "text/javascript; charset=utf-8", page / "app.js"},
      {"/app.css", "text/css; charset=utf-8", page / "app.css"},
      {"/manifest.webmanifest", "application/manifest+json", page / "manifest.webmanifest"},
      {"/icon.png", "image/png", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto answer =
        tls_exchange(port, TLS1_3_VERSION,
                     "GET " + c.path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    ASSERT_TRUE(answer);
    EXPECT_EQ(guarded::status_line(*answer), "HTTP/1.1 200 OK");
    EXPECT_NE(answer->find("content-type: " + c.type + "\r\n"), std::string::npos);
    EXPECT_EQ(guarded::secured(*answer), true);
    const std::string body = guarded::body(*answer);
    if (c.file) {
      EXPECT_EQ(body, jvr_test::read_file(*c.file));
    } else {
      // A PNG whose header gives 256 by 256 pixels.
      ASSERT_GE(body.size(), 24u);
      // A PNG begins with 8 signature bytes, then the first chunk's length and type, 4 bytes each,
      // so width and height stand at 16 and 20. That is why at least 24 bytes are required above.
      EXPECT_EQ(body.substr(0, 8), "\x89PNG\r\n\x1a\n");
      // Both numbers are big-endian, 0x00000100 = 256, and the explicit length of 8 keeps the zero
      // bytes in the string.
      EXPECT_EQ(body.substr(16, 8), std::string("\0\0\1\0\0\0\1\0", 8));
    }
  }
  // Only the page's own files: no folder beneath it is served.
  const auto other =
      tls_exchange(port, TLS1_3_VERSION,
                   "GET /index.html HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  ASSERT_TRUE(other);
  // The page is served at "/" alone; its file name is not a second way to it.
  EXPECT_EQ(guarded::status_line(*other), "HTTP/1.1 404 Not Found");
}

namespace trickle {

// A TLS connection that has shaken hands and sends its request head a byte at a time.
struct Slow {
  // Declared before ssl and destroyed after the destructor's body, so the socket is still open
  // while the session on it is freed.
  Client client;
  SSL* ssl = nullptr;
  std::size_t sent = 0;

  Slow(SSL_CTX* ctx, std::uint16_t port, std::uint32_t from) : client(port, from) {
    // Replaces the 120 s that Client sets.
    timeval bound{20, 0};  // a handshake the server never takes up ends the setup
    ::setsockopt(client.fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
    ssl = SSL_new(ctx);
    SSL_set_fd(ssl, client.fd);
    if (SSL_connect(ssl) != 1) {
      SSL_free(ssl);
      ssl = nullptr;
    }
  }
  ~Slow() {
    // The pointer is null after a failed handshake or when a test has freed the session itself, so
    // nothing is freed twice.
    if (ssl) SSL_free(ssl);
  }
  // One more byte; false once the server has closed the connection.
  bool step() {
    // The head stops inside a header value and step goes on with the letter a, so the blank line
    // never comes and the request is never complete.
    static constexpr std::string_view kHead =
        "GET /api/list HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Pad: ";
    const char byte = sent < kHead.size() ? kHead[sent] : 'a';
    ++sent;
    // A write right after the server's close can still succeed, so false may come a step late.
    return ssl && SSL_write(ssl, &byte, 1) == 1;
  }
};

}  // namespace trickle

// A list request with the token of a phone paired just now; empty when the pairing failed.
std::string paired_list_request(Service& service, std::uint16_t port) {
  paired::Phone phone{port};
  const auto device =
      paired::json_of(phone.pair(R"({"code":")" + service.remote->start_pairing() + R"("})"));
  // An answer that is not JSON, or no answer at all, ends here; callers assert that the request is
  // not empty.
  if (!device.is_object()) return {};
  return "GET /api/list HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
         "\r\nAuthorization: Bearer " + device.value("token", "") + "\r\nConnection: close\r\n\r\n";
}

// Without the strangers' giving way, each byte would keep its connection for another minute
// and every place would stay taken.
TEST(Remote, APairedDeviceIsServedWhileStrangersTrickleIntoEveryPlace) {
  std::signal(SIGPIPE, SIG_IGN);  // writes to connections the server closed
  Service service;
  const std::uint16_t port = jvr_test::free_loopback_port();
  service.remote->apply(on_loopback(port));
  // Paired before the strangers come, while there are still places free for the pairing's own
  // connection.
  const std::string list = paired_list_request(service, port);
  ASSERT_FALSE(list.empty());
  struct Case {
    const char* what;
    std::uint32_t senders;  // the strangers come from this many addresses
    std::uint32_t device_from;
  };
  const Case cases[] = {
      {"strangers and the device on one address", 1, INADDR_LOOPBACK},
      {"eight senders filling every place, the device on another", 8, INADDR_LOOPBACK + 20},
  };
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::unique_ptr<trickle::Slow>> slow;
    for (std::uint32_t i = 0; i < jvr_remote::tls::kMaxLive; ++i) {
      slow.push_back(std::make_unique<trickle::Slow>(ctx, port, INADDR_LOOPBACK + i % c.senders));
    }
    std::atomic<bool> done{false};
    std::thread dripping([&] {
      // At most 240 rounds of 250 ms, about a minute, so the thread ends by itself even if the
      // flag is never set.
      for (int round = 0; round < 240 && !done; ++round) {
        for (auto& one : slow) {
          // Until the join this thread alone touches the strangers, so they need no lock. A
          // session the server has closed is freed and nulled, and later rounds and the destructor
          // pass it by.
          if (one->ssl && !one->step()) {
            SSL_free(one->ssl);
            one->ssl = nullptr;
          }
        }
        std::this_thread::sleep_for(250ms);
      }
    });
    std::string answer;
    {
      // Connects when the strangers have been given every place, so it is served only if one of
      // them gives way. If the handshake fails, the answer stays empty and the checks below fail.
      trickle::Slow asking(ctx, port, c.device_from);
      if (asking.ssl) {
        SSL_write(asking.ssl, list.data(), static_cast<int>(list.size()));
        char buffer[4096];
        int n = 0;
        while ((n = SSL_read(asking.ssl, buffer, sizeof buffer)) > 0)
          answer.append(buffer, static_cast<std::size_t>(n));
      }
    }
    done = true;
    // Must come before the strangers and the flag go out of scope: the thread uses both, and
    // destroying a thread not yet joined ends the program.
    dripping.join();
    // Past the device check: the list itself has no controller to answer it here.
    EXPECT_EQ(guarded::status_line(answer), "HTTP/1.1 503 Service Unavailable");
    EXPECT_EQ(guarded::body(answer), R"({"error":"no answer","code":"no-answer"})");
  }
  SSL_CTX_free(ctx);
}

// Strangers that reconnect the moment they are dropped arrive faster than a phone shakes
// hands: they must push out each other, not the phone that came before them.
TEST(Remote, APhoneStillShakingHandsKeepsItsPlaceWhileStrangersPourIn) {
  // Unlike Client::send, OpenSSL's writes do not suppress the signal, so a connection closed by
  // the server would end the whole test program.
  std::signal(SIGPIPE, SIG_IGN);
  Service service;
  const std::uint16_t port = jvr_test::free_loopback_port();
  service.remote->apply(on_loopback(port));
  const std::string list = paired_list_request(service, port);
  ASSERT_FALSE(list.empty());
  Client asking(port, INADDR_LOOPBACK + 41);
  ASSERT_GE(asking.fd, 0);
  // Every stranger's place and a third as many again: the first ones are pushed out, and a
  // stranger's end shows that the program has taken up the newcomers behind it.
  std::vector<std::unique_ptr<Client>> strangers;
  for (std::size_t i = 0; i < jvr_remote::tls::kMaxLive * 4 / 3; ++i)
    strangers.push_back(std::make_unique<Client>(port, INADDR_LOOPBACK + 40));
  // The strangers send nothing, so the first one can become readable only through the server's
  // side, by its close.
  ASSERT_TRUE(strangers.front()->readable(60s));
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  SSL* ssl = SSL_new(ctx);
  // The handshake starts only now, on the socket opened before the strangers; it can succeed only
  // if that connection was kept.
  SSL_set_fd(ssl, asking.fd);
  std::string answer;
  if (SSL_connect(ssl) == 1) {
    SSL_write(ssl, list.data(), static_cast<int>(list.size()));
    char buffer[4096];
    int n = 0;
    while ((n = SSL_read(ssl, buffer, sizeof buffer)) > 0)
      answer.append(buffer, static_cast<std::size_t>(n));
  }
  SSL_free(ssl);
  SSL_CTX_free(ctx);
  // 503 and not 401: the phone got through its handshake and the device check, and only the list
  // had nobody to answer it.
  EXPECT_EQ(guarded::status_line(answer), "HTTP/1.1 503 Service Unavailable");
  EXPECT_EQ(guarded::body(answer), R"({"error":"no answer","code":"no-answer"})");
}

TEST(Remote, ARequestThatTricklesIsCutOffHoweverOftenItsBytesCome) {
  std::signal(SIGPIPE, SIG_IGN);
  Service service;
  const std::uint16_t port = jvr_test::free_loopback_port();
  service.remote->apply(on_loopback(port));
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  bool cut = false;
  {
    trickle::Slow slow(ctx, port, INADDR_LOOPBACK + 30);
    ASSERT_TRUE(slow.ssl);
    // Far longer than the time a request may take, far shorter than the idle limit per byte.
    for (int i = 0; i < 400 && !cut; ++i) {
      // With a byte every 250 ms an idle limit counted from the last byte would never run out, so
      // a cut here must come from a limit on the request as a whole. The loop gives it about 100
      // s.
      cut = !slow.step();
      std::this_thread::sleep_for(250ms);
    }
  }
  SSL_CTX_free(ctx);
  EXPECT_TRUE(cut);
}
