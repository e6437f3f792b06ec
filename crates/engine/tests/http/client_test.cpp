/*
 * Drives the HTTP client against real loopback servers: a scripted HTTP server in most tests, a
 * bare socket in the shutdown test and a TLS server in the certificate tests. A typical test
 * registers an answer, builds a client on the runtime's executor and blocks the test thread while
 * a coroutine sends the request and reads the body piece by piece. Failures come back as error
 * values and an empty piece marks the end of a body, so a coroutine only gathers results and most
 * assertions run after it has finished. Clients must go before the runtime whose executor they
 * use.
 */
#include "jvr_engine/http/client.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "../tls/tls_servers.hpp"
#include "jvr_engine/failure/error.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_platform/unique_fd.hpp"
#include "jvr_test/http_server.hpp"
#include "jvr_test/ports.hpp"

namespace {

using namespace std::chrono_literals;
using jvr_engine::http::Client;
using jvr_engine::http::ClientConfig;
using jvr_engine::http::ClientError;
using jvr_engine::http::Request;
using jvr_engine::http::Response;
using jvr_engine::url::Url;
using jvr_test::HttpResponse;
using jvr_test::HttpServer;

// The parse result is dereferenced unchecked, so the address must be a valid one.
Request get(const std::string& address) {
  Request r;
  r.url = *Url::parse(address);
  return r;
}

// A failure part-way keeps what came before it: the status and the bytes read so far stay next to
// the error. A status of 0 with an error means that no answer arrived at all.
struct Read {
  std::uint16_t status = 0;
  std::string body;
  std::optional<ClientError> error;  // of the request or of the body
};

// Sends the request and reads its whole body, pausing now and then when asked to.
asio::awaitable<Read> fetch(Client& client, Request request, bool slow_reader = false) {
  Read out;
  auto sent = co_await client.send(std::move(request));
  if (!sent) {
    out.error = sent.error();
    co_return out;
  }
  out.status = sent->status();
  for (int n = 0;; ++n) {
    auto piece = co_await sent->chunk();
    if (!piece) {
      out.error = piece.error();
      break;
    }
    // An empty piece is the end of the body, not a pause in it.
    if (piece->empty()) break;
    out.body.append(reinterpret_cast<const char*>(piece->data()), piece->size());
    // Sleeps after pieces 0, 8, 16 and so on, so even a body of one piece meets a pause.
    if (slow_reader && n % 8 == 0) co_await jvr_engine::rt::sleep_for(2ms);
  }
  co_return out;
}

class HttpClient : public ::testing::Test {
 protected:
  // Members go in reverse order, so the server goes before the runtime. A client local to a test
  // body is gone before either of them.
  jvr_engine::rt::Runtime runtime_{2};
  HttpServer server_;

  // Blocks the test thread until the coroutine ends, which is why passing the client by reference
  // is enough.
  Read run(Client& client, Request request, bool slow = false) {
    return runtime_.block_on(fetch(client, std::move(request), slow));
  }
  ClientConfig config() {
    ClientConfig c;
    c.user_agent = "jvr-test";
    c.connect_timeout = 5s;
    c.read_timeout = 5s;
    return c;
  }
};

TEST_F(HttpClient, ReadsAnswersOfEveryFraming) {
  // The extra 17 bytes make the length odd, so no buffer of a power-of-two size divides it and the
  // last piece is a partial one.
  const std::uint64_t size = 3 * 1024 * 1024 + 17;
  for (auto framing : {jvr_test::Framing::kContentLength, jvr_test::Framing::kChunked,
                       jvr_test::Framing::kClose}) {
    SCOPED_TRACE(static_cast<int>(framing));
    HttpResponse r;
    r.body = jvr_test::Body::pattern(size);
    r.delivery.framing = framing;
    server_.on("/f", r);
    // A new client for each framing, so no connection is carried over from the framing before.
    Client client(runtime_.executor(), config());
    auto got = run(client, get(server_.url("/f")));
    ASSERT_FALSE(got.error);
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(got.body.size(), size);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing two strings of 3 MiB.
    EXPECT_TRUE(got.body == jvr_test::pattern_bytes(0, size));
  }
}

TEST_F(HttpClient, HeadersLengthAndPeerOfAnAnswer) {
  HttpResponse r = HttpResponse::text(404, "gone away");
  r.headers.add("X-Thing", "a");
  r.headers.add("X-Thing", "b");
  server_.on("/missing", r);
  Client client(runtime_.executor(), config());
  // The ASSERT macros contain a plain return, which a coroutine may not have, so a failed check
  // here is an EXPECT followed by co_return. The lambda has a name because the coroutine reaches
  // its captures through the closure, which must live until block_on returns.
  auto check = [&]() -> asio::awaitable<void> {
    auto sent = co_await client.send(get(server_.url("/missing?x=1")));
    EXPECT_TRUE(sent);
    if (!sent) co_return;
    EXPECT_EQ(sent->status(), 404);  // an error status is an answer, not a failure
    // "gone away" is 9 bytes long.
    EXPECT_EQ(sent->content_length(), 9u);
    // Both values must survive as separate entries, and the lower-case lookup must find them.
    EXPECT_EQ(sent->headers().get_all("x-thing").size(), 2u);
    auto remote = sent->remote();
    EXPECT_TRUE(remote);
    if (remote) {
      EXPECT_EQ(remote->ip, "127.0.0.1");
    }
  };
  runtime_.block_on(check());
  auto seen = server_.requests();
  ASSERT_EQ(seen.size(), 1u);
  // The query reaches the server although the answer was registered under the bare path.
  EXPECT_EQ(seen[0].target, "/missing?x=1");
  EXPECT_EQ(seen[0].headers.get("User-Agent"), "jvr-test");
  // File bodies are asked for as stored: no compression is offered.
  EXPECT_FALSE(seen[0].headers.has("Accept-Encoding"));
}

TEST_F(HttpClient, SlowReaderPausesTheTransferWithoutLosingBytes) {
  const std::uint64_t size = 24 * 1024 * 1024;
  HttpResponse r;
  r.body = jvr_test::Body::pattern(size);
  server_.on("/big", r);
  Client client(runtime_.executor(), config());
  auto got = run(client, get(server_.url("/big")), /*slow=*/true);
  ASSERT_FALSE(got.error);
  // Comparing the whole body shows a piece lost, repeated or put out of order around a pause,
  // which the length alone would not.
  EXPECT_TRUE(got.body == jvr_test::pattern_bytes(0, size));
}

// A reader's memory that takes `room` bytes ahead of what it handed out, and closes once it
// took `close_after`.
class BoundedSink : public jvr_engine::http::BodySink {
 public:
  BoundedSink(std::size_t room, std::size_t close_after) : room_(room), close_after_(close_after) {}
  // Takes a piece whole or not at all. With room for 64 KiB and 60 KiB landed, an 8 KiB piece is
  // refused although room() still answers true. The sink closes only after the append, so the
  // piece that reaches close_after_ is kept and the next one is refused.
  bool put(std::span<const std::uint8_t> bytes) override {
    std::lock_guard guard(lock_);
    if (!open_ || landed_.size() + bytes.size() > room_) return false;
    landed_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    taken_ += bytes.size();
    if (taken_ >= close_after_) open_ = false;
    return true;
  }
  // Moves the landed bytes into given_, so the returned span stays valid while put() fills landed_
  // anew. The next call replaces given_ and ends the life of the earlier span. Whether the sink is
  // open is not asked: bytes that landed before the closing can still be collected.
  std::span<const std::uint8_t> hand_out() override {
    std::lock_guard guard(lock_);
    given_ = std::exchange(landed_, std::string());
    return {reinterpret_cast<const std::uint8_t*>(given_.data()), given_.size()};
  }
  bool room() override {
    std::lock_guard guard(lock_);
    return landed_.size() < room_;
  }
  bool open() override {
    std::lock_guard guard(lock_);
    return open_;
  }

 private:
  // Guards landed_, given_, taken_ and open_; the two limits never change after construction. A
  // handed-out span is read outside the lock, which works because only hand_out() touches given_.
  std::mutex lock_;
  std::string landed_;
  std::string given_;
  std::size_t room_;
  std::size_t close_after_;
  // Counts over the sink's whole life and, unlike the size of landed_, does not fall when bytes
  // are handed out.
  std::size_t taken_ = 0;
  bool open_ = true;
};

// The body's bytes go to the sink, which pauses the transfer when full, and come in order
// whether they went there or, before and after it, through the client's own buffer.
TEST_F(HttpClient, ASinkTakesTheBodyInOrderAcrossPausesAndItsClosing) {
  struct Case {
    const char* name;
    std::size_t room;
    std::size_t close_after;
    int sink_from;                      // the first read that offers the sink
    std::size_t hold = 512 * 1024;      // the request's unread body before it pauses
    // SIZE_MAX is far above the 8 MiB body, so rows that leave this out set no practical limit
    // before the first read.
    std::size_t early_hold = SIZE_MAX;  // the same before the first read
  };
  // Sixteen times the largest room in the table, so no sink can hold the body at once. The row
  // that closes at 3 MiB leaves close to 5 MiB that must arrive without the sink.
  const std::size_t size = 8 * 1024 * 1024;
  const Case cases[] = {
      {"a small sink, paused again and again", 64 * 1024, SIZE_MAX, 0},
      {"offered after some reads of the client's buffer", 512 * 1024, SIZE_MAX, 3},
      {"closed part-way", 256 * 1024, 3 * 1024 * 1024, 0},
      {"a request holding little, offered after some reads", 256 * 1024, SIZE_MAX, 3, 64 * 1024},
      {"paused before the first read, offered at once", 256 * 1024, SIZE_MAX, 0, 512 * 1024,
       16 * 1024},
      {"paused before the first read, offered after some reads", 256 * 1024, SIZE_MAX, 3,
       512 * 1024, 16 * 1024},
  };
  HttpResponse r;
  r.body = jvr_test::Body::pattern(size);
  server_.on("/big", r);
  Client client(runtime_.executor(), config());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs its own sink, since a closed one never opens again and taken_ keeps growing.
    auto sink = std::make_shared<BoundedSink>(c.room, c.close_after);
    auto reading = [&]() -> asio::awaitable<Read> {
      Read out;
      auto request = get(server_.url("/big"));
      request.hold = c.hold;
      request.early_hold = c.early_hold;
      auto sent = co_await client.send(std::move(request));
      if (!sent) {
        out.error = sent.error();
        co_return out;
      }
      for (int n = 0;; ++n) {
        std::shared_ptr<jvr_engine::http::BodySink> offered;
        // Until then the pointer is null and no sink is offered: with sink_from at 3, reads 0, 1
        // and 2 go without it.
        if (n >= c.sink_from) offered = sink;
        auto asking = sent->chunk(std::chrono::steady_clock::now() + 5s, offered);
        auto piece = co_await std::move(asking);
        // A read with a deadline has three outcomes to tell apart: an error, no value when the
        // deadline passed first, and a piece, which is empty at the end of the body.
        if (!piece) {
          out.error = piece.error();
          break;
        }
        if (!*piece) continue;  // nothing within the wait
        if ((*piece)->empty()) break;
        // Copied before the next read, because bytes handed out by the sink lie in given_, which
        // the next hand_out() replaces.
        out.body.append(reinterpret_cast<const char*>((*piece)->data()), (*piece)->size());
        if (n % 8 == 0) co_await jvr_engine::rt::sleep_for(1ms);
      }
      co_return out;
    };
    Read got = runtime_.block_on(reading());
    ASSERT_FALSE(got.error);
    EXPECT_TRUE(got.body == jvr_test::pattern_bytes(0, size));
  }
}

TEST_F(HttpClient, RedirectsAreHandedBack) {
  server_.on("/moved", HttpResponse::redirect(302, "/elsewhere"));
  Client client(runtime_.executor(), config());
  auto got = run(client, get(server_.url("/moved")));
  EXPECT_EQ(got.status, 302);
  // A single request at the server shows that send() did not go after the new location by itself.
  EXPECT_EQ(server_.request_count(), 1u);
}

TEST_F(HttpClient, FollowsRedirectsByItsRules) {
  server_.on("/a", HttpResponse::redirect(302, "/b"));
  // The name localhost leads to the same server under another host, so one server is enough to
  // test a redirect across hosts.
  server_.on("/b", HttpResponse::redirect(
                       307, "http://localhost:" + std::to_string(server_.port()) + "/c"));
  // Spells out what arrived as method, body and cookie, with "-" for no cookie, so one string
  // comparison checks all three.
  server_.on("/c", [](const jvr_test::HttpRequest& q) {
    return HttpResponse::text(
        200, q.method + ":" + q.body + ":" + q.headers.get("Cookie").value_or("-"));
  });
  // Leads back to itself, so only the policy's limit can end it.
  server_.on("/loop", HttpResponse::redirect(301, "/loop"));
  Client client(runtime_.executor(), config());
  int decisions = 0;
  jvr_engine::http::RedirectRules rules;
  // Counts each decision and leaves the choice itself to within_limit.
  rules.policy = [&decisions](const jvr_engine::http::Redirect& r) {
    ++decisions;
    return jvr_engine::http::within_limit(r);
  };
  // Credentials stay with the host they were meant for.
  rules.scope = [](const jvr_engine::http::Headers& h, const Url& from, const Url& to) {
    auto out = h;
    if (from.host() != to.host()) out.remove("Cookie");
    return out;
  };
  // Captures the rules by reference, so the policies and the check assigned further down apply to
  // later calls.
  auto follow = [&](Request q) {
    // The inner closure is a temporary, but it lives until the full expression ends, which is
    // after block_on has returned, so the coroutine can use its captures throughout.
    return runtime_.block_on([&]() -> asio::awaitable<Read> {
      Read out;
      auto sent = co_await client.fetch(std::move(q), rules);
      if (!sent) {
        out.error = sent.error();
        co_return out;
      }
      out.status = sent->status();
      for (;;) {
        auto piece = co_await sent->chunk();
        // A body error just ends the reading here; only a failure of fetch() itself is recorded.
        if (!piece || piece->empty()) break;
        out.body.append(reinterpret_cast<const char*>(piece->data()), piece->size());
      }
      co_return out;
    }());
  };
  Request post = get(server_.url("/a"));
  post.method = "POST";
  post.body = "x=1";
  post.headers.append("Cookie", "s=1");
  post.headers.append("Content-Type", "application/x-www-form-urlencoded");
  // 302 turns the POST into a GET; 307 keeps the GET; the host change drops the cookie.
  EXPECT_EQ(follow(post).body, "GET::-");
  // One decision for each hop, /a to /b and /b to /c. The counter is never reset, so this has to
  // come before the next call.
  EXPECT_EQ(decisions, 2);

  // Starting at /b leaves out the 302, so the 307 alone must carry the method and the body over.
  // The final "-" is there because this request never had a cookie.
  Request direct_307 = get(server_.url("/b"));
  direct_307.method = "POST";
  direct_307.body = "y=2";
  EXPECT_EQ(follow(direct_307).body, "POST:y=2:-");

  auto looping = follow(get(server_.url("/loop")));
  ASSERT_TRUE(looping.error);
  EXPECT_EQ(looping.error->kind, jvr_engine::http::ErrorKind::Redirect);

  // Stop is no failure: the redirect itself comes back as the answer, with its 302, unlike the
  // loop above, which ends in an error.
  rules.policy = [](const jvr_engine::http::Redirect&) {
    return jvr_engine::http::RedirectDecision::Stop;
  };
  EXPECT_EQ(follow(get(server_.url("/a"))).status, 302);

  rules.policy = jvr_engine::http::within_limit;
  // No value lets the hop go on, while an error becomes the result of the whole fetch. The hop
  // from /a to /b passes, and the one to localhost is turned down.
  rules.check = [](const Url& next) -> std::optional<ClientError> {
    if (next.host() != "localhost") return std::nullopt;
    ClientError refused;
    refused.kind = jvr_engine::http::ErrorKind::Redirect;
    return refused;
  };
  auto stopped = follow(get(server_.url("/a")));
  ASSERT_TRUE(stopped.error);
  EXPECT_EQ(stopped.error->kind, jvr_engine::http::ErrorKind::Redirect);
}

TEST_F(HttpClient, MethodsAndBodies) {
  server_.on("/echo", [](const jvr_test::HttpRequest& q) {
    return HttpResponse::text(200, q.method + ":" + q.body);
  });
  Client client(runtime_.executor(), config());
  Request post = get(server_.url("/echo"));
  post.method = "POST";
  post.body = "a=1&b=2";
  post.headers.append("Content-Type", "application/x-www-form-urlencoded");
  EXPECT_EQ(run(client, post).body, "POST:a=1&b=2");
  Request head = get(server_.url("/echo"));
  head.method = "HEAD";
  auto got = run(client, head);
  EXPECT_EQ(got.status, 200);
  // An answer to HEAD carries no body, whatever text the handler returned.
  EXPECT_EQ(got.body, "");
}

TEST_F(HttpClient, FailuresAreToldApart) {
  HttpResponse cut;
  cut.body = jvr_test::Body::pattern(1 << 20);
  cut.delivery.cut_after = 1000;
  server_.on("/cut", cut);
  HttpResponse late = HttpResponse::text(200, "late");
  late.delivery.delay = 2s;
  server_.on("/late", late);

  // The cut is a clean close after the bytes, so every byte sent arrives; the patient client
  // keeps a busy machine's slow scheduling from passing for a read time-out.
  Client patient(runtime_.executor(), config());
  auto body_cut = run(patient, get(server_.url("/cut")));
  ASSERT_TRUE(body_cut.error);
  EXPECT_EQ(body_cut.error->kind, jvr_engine::http::ErrorKind::Body);
  EXPECT_FALSE(body_cut.error->timeout);
  // The bytes that came before the cut are handed out first and the error follows them.
  EXPECT_EQ(body_cut.body.size(), 1000u);

  ClientConfig quick = config();
  // Well under the 2 s delay of /late, so the time-out comes first.
  quick.read_timeout = 300ms;
  quick.connect_timeout = 300ms;
  Client client(runtime_.executor(), quick);

  auto slow = run(client, get(server_.url("/late")));
  ASSERT_TRUE(slow.error);
  EXPECT_TRUE(slow.error->timeout);

  auto refused =
      run(client, get("http://127.0.0.1:" + std::to_string(jvr_test::free_loopback_port()) + "/"));
  ASSERT_TRUE(refused.error);
  EXPECT_TRUE(refused.error->connect);
  // Must hold before the first cause is read.
  ASSERT_FALSE(refused.error->causes.empty());
  auto* io = refused.error->causes[0].get_if<jvr_engine::http::Cause::Io>();
  ASSERT_NE(io, nullptr);
  EXPECT_EQ(io->kind, jvr_engine::http::IoKind::ConnectionRefused);

  Request smuggled = get(server_.url("/cut"));
  // Sent as it stands, this value would end its line and start a second header, so the request
  // must fail while it is being built.
  smuggled.headers.append("X-Evil", "a\r\nInjected: yes");
  auto refused_header = run(client, smuggled);
  ASSERT_TRUE(refused_header.error);
  EXPECT_EQ(refused_header.error->kind, jvr_engine::http::ErrorKind::Builder);

  // Any control character but a tab makes a value that can't be sent, not only a line break.
  for (const char* value : {"a\x01b", "a\x7f"}) {
    SCOPED_TRACE(value);
    Request odd = get(server_.url("/cut"));
    odd.headers.append("X-Odd", value);
    auto refused_value = run(client, odd);
    ASSERT_TRUE(refused_value.error);
    EXPECT_EQ(refused_value.error->kind, jvr_engine::http::ErrorKind::Builder);
  }
}

// A socket that the runtime cannot watch (here closed under the client by its own hook) fails
// that request; nothing is thrown through curl, and the client goes on serving.
TEST_F(HttpClient, ASocketThatCannotBeWatchedFailsOnlyItsRequest) {
  server_.on("/a", HttpResponse::text(200, "fine"));
  // Captured by reference, so the same client can be switched from failing to serving. It changes
  // only between two blocking runs.
  bool close_it = true;
  ClientConfig c = config();
  // Answering true after closing the descriptor lets the client carry on with it, so the failure
  // shows only when the socket is to be watched.
  c.prepare_socket = [&close_it](int fd, int) {
    if (close_it) ::close(fd);
    return true;
  };
  Client client(runtime_.executor(), c);
  const Read failed = run(client, get(server_.url("/a")));
  EXPECT_TRUE(failed.error);
  close_it = false;
  const Read served = run(client, get(server_.url("/a")));
  EXPECT_FALSE(served.error);
  EXPECT_EQ(served.body, "fine");
}

TEST_F(HttpClient, NamesAreResolvedByTheHookNotByCurl) {
  server_.on("/who", [](const jvr_test::HttpRequest& q) {
    return HttpResponse::text(200, q.headers.get("Host").value_or(""));
  });
  ClientConfig c = config();
  std::vector<std::string> asked;
  std::mutex asked_mutex;
  c.resolve = [&](std::string host)
      -> asio::awaitable<
          std::expected<std::vector<jvr_engine::net::IpAddr>, jvr_engine::http::Cause>> {
    {
      std::lock_guard lock(asked_mutex);
      asked.push_back(host);
    }
    co_return std::vector<jvr_engine::net::IpAddr>{*jvr_engine::net::IpAddr::parse("127.0.0.1")};
  };
  Client client(runtime_.executor(), c);
  // Names under .invalid are reserved never to exist in DNS, so an answer can only come through
  // the hook.
  auto got = run(client, get("http://files.invalid:" + std::to_string(server_.port()) + "/who"));
  ASSERT_FALSE(got.error);
  // The Host header keeps the name and port that were asked for, not the address the hook gave.
  EXPECT_EQ(got.body, "files.invalid:" + std::to_string(server_.port()));
  EXPECT_EQ(asked, std::vector<std::string>{"files.invalid"});
}

TEST_F(HttpClient, ParallelTransfersGetConnectionsOfTheirOwn) {
  // Bodies larger than a transfer buffers, so every answer holds its connection until read.
  constexpr std::uint64_t kSize = 4 * 1024 * 1024;
  HttpResponse r;
  r.body = jvr_test::Body::pattern(kSize);
  server_.on("/part", r);
  Client client(runtime_.executor(), config());
  constexpr int kTransfers = 12;
  auto all = [&]() -> asio::awaitable<int> {
    // Keeps every answer open while the later requests go out; reading each one to its end first
    // would let its connection be used again.
    std::vector<Response> open;
    for (int i = 0; i < kTransfers; ++i) {
      auto sent = co_await client.send(get(server_.url("/part")));
      if (sent) open.push_back(std::move(*sent));
    }
    int complete = 0;
    for (auto& r : open) {
      std::uint64_t total = 0;
      for (;;) {
        auto piece = co_await r.chunk();
        // A failed read leaves the total short, so that transfer is not counted, and neither is
        // one whose send failed.
        if (!piece || piece->empty()) break;
        total += piece->size();
      }
      complete += total == kSize;
    }
    co_return complete;
  };
  EXPECT_EQ(runtime_.block_on(all()), kTransfers);
  // Repeated ids collapse in the set, so its size reaches 12 only if no two requests shared a
  // connection.
  std::set<std::uint64_t> connections;
  for (const auto& q : server_.requests())
    connections.insert(q.connection_id);
  EXPECT_EQ(connections.size(), static_cast<std::size_t>(kTransfers));
}

TEST_F(HttpClient, CancelledReadEndsPromptly) {
  HttpResponse r;
  r.body = jvr_test::Body::pattern(1 << 20);
  // At this rate 1 MiB takes 1024 s, about 17 minutes, so the body cannot end within the test.
  r.delivery.bytes_per_second = 1024;
  server_.on("/trickle", r);
  Client client(runtime_.executor(), config());
  auto reader = [&]() -> asio::awaitable<bool> {
    auto sent = co_await client.send(get(server_.url("/trickle")));
    if (!sent) co_return false;
    for (;;) {
      auto piece = co_await sent->chunk();
      if (!piece || piece->empty()) co_return false;
    }
  };
  auto start = std::chrono::steady_clock::now();
  auto outcome = runtime_.block_on(jvr_engine::rt::with_timeout(reader(), 300ms));
  EXPECT_FALSE(outcome);  // cut off by the time-out, long before the body's end
  // Below the client's read time-out of 5 s, so that one cannot be what ended the wait.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
}

// A reader that waits in short turns still meets the read time-out: it counts from when the
// reader began to wait, not from each turn.
TEST_F(HttpClient, TurnsOfWaitingAddUpToTheReadTimeout) {
  HttpResponse r;
  r.body = jvr_test::Body::pattern(1 << 20);
  r.delivery.stall_after = 4096;
  server_.on("/stall", r);
  ClientConfig c = config();
  // Ten turns of 100 ms, so a count that began anew with each turn would never reach it.
  c.read_timeout = 1s;
  Client client(runtime_.executor(), c);
  struct Seen {
    std::uint64_t bytes = 0;
    std::size_t empty_turns = 0;
    std::optional<ClientError> error;
  };
  auto reader = [&]() -> asio::awaitable<Seen> {
    Seen seen;
    auto sent = co_await client.send(get(server_.url("/stall")));
    if (!sent) {
      seen.error = sent.error();
      co_return seen;
    }
    // Bounded so that a time-out that never comes fails the test instead of hanging it.
    for (int turn = 0; turn < 600; ++turn) {
      auto piece = co_await sent->chunk(std::chrono::steady_clock::now() + 100ms);
      if (!piece) {
        seen.error = piece.error();
        break;
      }
      if (!*piece) {
        // A turn without bytes is not the end of the body, so the reading goes on.
        ++seen.empty_turns;
        continue;
      }
      if ((*piece)->empty()) break;
      seen.bytes += (*piece)->size();
    }
    co_return seen;
  };
  Seen seen = runtime_.block_on(reader());
  EXPECT_EQ(seen.bytes, 4096u);
  EXPECT_GT(seen.empty_turns, 0u);
  ASSERT_TRUE(seen.error);
  // The flag is what separates this from a connection cut part-way, which has the same kind.
  EXPECT_TRUE(seen.error->timeout);
  EXPECT_EQ(seen.error->kind, jvr_engine::http::ErrorKind::Body);
}

// The removal a dropped response posts may never run when the runtime stops at that moment;
// the connection must still close when the runtime goes.
TEST(HttpClientShutdown, AResponseDroppedAsTheRuntimeStopsStillClosesItsConnection) {
  jvr_platform::UniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  ASSERT_TRUE(listener);
  // The zeroed address leaves the port at 0, so the kernel picks a free one, and getsockname()
  // reads it back for the URL.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener.get(), 1), 0);
  ASSERT_EQ(::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &length), 0);
  const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";

  // Answers with the start of a long body and leaves the connection open.
  jvr_platform::UniqueFd peer;
  std::thread serve([&] {
    peer = jvr_platform::UniqueFd(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!peer) return;
    std::string asked;
    char buffer[4096];
    // A request may arrive in several parts; the blank line marks the end of its headers.
    while (asked.find("\r\n\r\n") == std::string::npos) {
      const ssize_t got = ::recv(peer.get(), buffer, sizeof buffer, 0);
      if (got <= 0) return;
      asked.append(buffer, static_cast<std::size_t>(got));
    }
    // Promises 1,000,000 bytes and sends 5, so the response is still under way when it is dropped.
    const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\nstart";
    (void)::send(peer.get(), answer.data(), answer.size(), MSG_NOSIGNAL);
  });

  // Held through pointers and an optional so that the test itself decides when each one is
  // destroyed.
  auto runtime = std::make_unique<jvr_engine::rt::Runtime>(2);
  auto client = std::make_unique<Client>(runtime->executor(), ClientConfig{});
  auto response = std::make_optional(runtime->block_on(client->send(get(url))));
  serve.join();
  ASSERT_TRUE(peer);
  ASSERT_TRUE(*response);
  // The order is the point of the test: with the context stopped first, work posted while the
  // response is dropped may find nobody to run it. The client goes before the runtime it runs on.
  runtime->context().stop();
  response.reset();
  client.reset();
  runtime.reset();

  pollfd wait{peer.get(), POLLIN, 0};
  // The client has nothing more to send, so the socket turns readable only through a close or a
  // reset. A connection left open makes the poll run out after 20 s.
  ASSERT_EQ(::poll(&wait, 1, 20'000), 1) << "the connection is still open";
  char rest[4096];
  ssize_t got = 0;
  while ((got = ::recv(peer.get(), rest, sizeof rest, MSG_DONTWAIT)) > 0) {
  }
  // Zero is an orderly close; a reset is what TCP sends when a socket is closed with received
  // bytes unread. EAGAIN would mean the connection is still open, and fails.
  EXPECT_TRUE(got == 0 || (got < 0 && errno == ECONNRESET));
}

}  // namespace

namespace {

namespace tt = jvr_engine::tls::testing;

TEST(HttpClientTls, CertificateFailuresAreNamed) {
  tt::Certificates certs;
  struct Case {
    const char* name;
    tt::Leaf leaf;
    tt::Store store;
    // No value means that no certificate fault is expected; the two flags then tell a success from
    // the other failures.
    std::optional<jvr_engine::tls::CertProblem> problem;
    bool no_roots;
    std::vector<std::string> server_args = {};
    // The handshake cannot succeed however often it is tried: final at once, like a
    // certificate problem, instead of retried for as long as the retries last.
    bool protocol_refused = false;
  } cases[] = {
      {"trusted", tt::Leaf::Good, tt::Store::CaFile, std::nullopt, false},
      {"expired", tt::Leaf::Expired, tt::Store::CaFile, jvr_engine::tls::CertProblem::Expired,
       false},
      {"unknown issuer", tt::Leaf::Stranger, tt::Store::CaFile,
       jvr_engine::tls::CertProblem::Untrusted, false},
      {"no roots at all", tt::Leaf::Good, tt::Store::Empty, std::nullopt, true},
      {"a server of TLS 1.0 only",
       tt::Leaf::Good,
       tt::Store::CaFile,
       std::nullopt,
       false,
       {"-tls1", "-cipher", "DEFAULT:@SECLEVEL=0"},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both variables are set before the client exists and stay for the whole pass. Each case has
    // its own client, since trust already read for one store would not show the next.
    jvr_test::ScopedEnv file("SSL_CERT_FILE", certs.file_for(c.store).c_str());
    jvr_test::ScopedEnv dir("SSL_CERT_DIR", certs.dir_for(c.store).c_str());
    tt::SServer server(certs.leaf(c.leaf), c.server_args);
    jvr_engine::rt::Runtime runtime(1);
    ClientConfig config;
    config.user_agent = "jvr-test";
    config.connect_timeout = 5s;
    config.read_timeout = 5s;
    Client client(runtime.executor(), config);
    auto got = runtime.block_on(
        fetch(client, get("https://localhost:" + std::to_string(server.port()) + "/")));
    // Comes first because this row has neither a certificate problem nor missing roots, and would
    // otherwise be taken for a success.
    if (c.protocol_refused) {
      ASSERT_TRUE(got.error);
      EXPECT_TRUE(got.error->tls_refused);
      const auto error = jvr_engine::failure::Error::from(*got.error);
      EXPECT_FALSE(error.transient()) << error.text();
      continue;
    }
    if (!c.problem && !c.no_roots) {
      EXPECT_FALSE(got.error);
      EXPECT_EQ(got.status, 200);
      continue;
    }
    ASSERT_TRUE(got.error);
    // Compared in both directions: an expired or unknown certificate must not be reported as
    // missing roots either.
    EXPECT_EQ(got.error->no_roots, c.no_roots);
    if (c.problem) {
      EXPECT_EQ(got.error->certificate, c.problem);
    }
  }
}

}  // namespace

namespace {

namespace tt = jvr_engine::tls::testing;

// The trust is read on the first HTTPS request, after a plain one has been sent without it.
TEST(HttpClientTls, APlainRequestFirstLeavesTheTrustToTheFirstTlsOne) {
  tt::Certificates certs;
  jvr_test::ScopedEnv file("SSL_CERT_FILE", certs.file_for(tt::Store::CaFile).c_str());
  jvr_test::ScopedEnv dir("SSL_CERT_DIR", certs.dir_for(tt::Store::CaFile).c_str());
  HttpServer plain;
  HttpResponse small;
  small.body = jvr_test::Body::pattern(10);
  plain.on("/f", small);
  tt::SServer good(certs.leaf(tt::Leaf::Good));
  tt::SServer stranger(certs.leaf(tt::Leaf::Stranger));
  jvr_engine::rt::Runtime runtime(1);
  ClientConfig config;
  config.user_agent = "jvr-test";
  config.connect_timeout = 5s;
  config.read_timeout = 5s;
  // One client serves all three requests, so trust put off by the first must be in place for the
  // other two.
  Client client(runtime.executor(), config);

  auto first = runtime.block_on(fetch(client, get(plain.url("/f"))));
  ASSERT_FALSE(first.error);
  EXPECT_EQ(first.status, 200);
  auto trusted = runtime.block_on(
      fetch(client, get("https://localhost:" + std::to_string(good.port()) + "/")));
  EXPECT_FALSE(trusted.error);
  EXPECT_EQ(trusted.status, 200);
  // Having accepted the good server, the client must still judge this one by its own certificate.
  auto refused = runtime.block_on(
      fetch(client, get("https://localhost:" + std::to_string(stranger.port()) + "/")));
  ASSERT_TRUE(refused.error);
  EXPECT_FALSE(refused.error->no_roots);
  EXPECT_EQ(refused.error->certificate, jvr_engine::tls::CertProblem::Untrusted);
}

}  // namespace
