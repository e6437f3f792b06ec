// The server on a real loopback socket, spoken to with raw bytes.
#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/strand.hpp>
#include <asio/use_awaitable.hpp>
#include <memory>
#include <string>

#include "jvr_engine/rt/runtime.hpp"
#include "jvr_http/http.hpp"
#include "jvr_test/ports.hpp"

namespace {

using jvr_http::Request;
using jvr_http::Response;

// Serves one connection from start to end. The stream and the router pointer live in this
// coroutine's frame, so both outlast the serving that works on them. An exception that leaves it
// is dropped, because accept_all spawns it detached.
asio::awaitable<void> serve_one(asio::ip::tcp::socket socket,
                                std::shared_ptr<const jvr_http::Router> router) {
  // Read before the move below: a moved-from socket is no longer connected, and asking it for its
  // peer would throw.
  const auto peer = socket.remote_endpoint();
  jvr_http::TcpStream stream(std::move(socket));
  auto serving = jvr_http::serve(stream, router, peer);
  co_await std::move(serving);
}

// Loops until something throws; closing the acceptor makes a pending accept do so. The pointer is
// taken by value, so the acceptor lives at least as long as this coroutine's frame.
asio::awaitable<void> accept_all(std::shared_ptr<asio::ip::tcp::acceptor> acceptor,
                                 std::shared_ptr<const jvr_http::Router> router) {
  while (true) {
    auto accepting = acceptor->async_accept(asio::use_awaitable);
    auto socket = co_await std::move(accepting);
    asio::co_spawn(asio::make_strand(acceptor->get_executor()),
                   serve_one(std::move(socket), router), asio::detached);
  }
}

// A server on 127.0.0.1 with a router the test builds.
struct Served {
  // Declared first and so destroyed last: the acceptor below uses this runtime's context.
  jvr_engine::rt::Runtime runtime{2, 1};
  std::shared_ptr<asio::ip::tcp::acceptor> acceptor;
  std::uint16_t port = 0;

  explicit Served(std::shared_ptr<const jvr_http::Router> router) {
    // Port 0 lets the system pick a free port, so tests running side by side do not collide; the
    // port picked is read back below.
    acceptor = std::make_shared<asio::ip::tcp::acceptor>(
        runtime.context(), asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    port = acceptor->local_endpoint().port();
    // The empty handler swallows the exception with which accept_all ends once the acceptor is
    // closed.
    asio::co_spawn(asio::make_strand(runtime.context()), accept_all(acceptor, router),
                   [](std::exception_ptr) {});
  }
  ~Served() {
    // The lambda holds its own pointer, so the acceptor still exists when the close runs, although
    // the member is destroyed right after this body.
    asio::post(acceptor->get_executor(), [a = acceptor] { a->close(); });
  }

  std::string exchange(const std::string& bytes) const {
    return jvr_test::loopback_exchange(port, bytes);
  }
};

// With no line end in the answer, find gives npos and the whole answer comes back, so a failed
// comparison shows what arrived.
std::string status_line(const std::string& answer) {
  return answer.substr(0, answer.find("\r\n"));
}

// The routes shared by the tests. POST /echo joins body, query and peer address with bars, so one
// comparison checks all three; only /big passes a body limit of its own.
std::shared_ptr<jvr_http::Router> echo_router() {
  auto router = std::make_shared<jvr_http::Router>();
  router->route("POST", "/echo",
                [](Request request, jvr_http::Peer peer) -> asio::awaitable<Response> {
                  Response r;
                  r.body = request.body + "|" + request.query + "|" + peer.address().to_string();
                  co_return r;
                });
  router->route(
      "POST", "/big",
      [](Request request, jvr_http::Peer) -> asio::awaitable<Response> {
        Response r;
        r.body = std::to_string(request.body.size());
        co_return r;
      },
      200000);
  router->route("GET", "/echo", [](Request, jvr_http::Peer) -> asio::awaitable<Response> {
    Response r;
    r.body = "got";
    co_return r;
  });
  router->route("POST", "/json", [](Request request, jvr_http::Peer) -> asio::awaitable<Response> {
    if (auto refused = jvr_http::refuse_json(request)) co_return *refused;
    co_return jvr_http::plain(204);
  });
  return router;
}

// `extra` is placed straight before Content-Length, so it must be empty or whole header lines,
// each ending in CRLF.
std::string post(const std::string& path, const std::string& body, const std::string& extra = "") {
  return "POST " + path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" + extra +
         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

TEST(Serve, AnswersByMethodAndExactPathWithThePlainRefusals) {
  Served served(echo_router());
  const std::string big(70000, 'b');
  // Twenty chunks of 4096 bytes, 1000 in hexadecimal, make 81920 bytes. No length is announced, so
  // the server can notice the excess only while reading the chunks.
  const std::string chunked_big = [] {
    std::string body;
    for (int i = 0; i < 20; ++i)
      body += "1000\r\n" + std::string(4096, 'c') + "\r\n";
    return body + "0\r\n\r\n";
  }();
  struct Case {
    const char* what;
    std::string request;
    const char* status;
    const char* body;  // nullptr: not checked
  };
  // /echo/ with its trailing slash is an unknown path and gives 404, while DELETE on the known
  // /echo gives 405. The 70000 bytes are too many for /echo but fit the 200000 of /big. The header
  // of 17000 bytes exceeds 16 KiB, which is 16384.
  const Case cases[] = {
      {"a route", post("/echo?a=1", "hello"), "HTTP/1.1 200 OK", "hello|a=1|127.0.0.1"},
      {"another method of the same path",
       "GET /echo HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", "HTTP/1.1 200 OK", "got"},
      {"no such path", post("/echo/", "x"), "HTTP/1.1 404 Not Found", ""},
      {"a method the path does not take",
       "DELETE /echo HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
       "HTTP/1.1 405 Method Not Allowed", ""},
      {"a body past the router-wide limit", post("/echo", big), "HTTP/1.1 413 Content Too Large",
       ""},
      {"a route's own larger limit", post("/big", big), "HTTP/1.1 200 OK", "70000"},
      {"a chunked body that grows past the limit",
       "POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n" + chunked_big,
       "HTTP/1.1 413 Content Too Large", ""},
      {"a head past 16 KiB",
       "GET /echo HTTP/1.1\r\nHost: x\r\nX-Long: " + std::string(17000, 'l') + "\r\n\r\n",
       "HTTP/1.1 431 Request Header Fields Too Large", ""},
      {"bytes that are no request", "\x01\x02 garbage\r\n\r\n", "HTTP/1.1 400 Bad Request", ""},
      {"JSON of another type", post("/json", "{}", "Content-Type: text/plain\r\n"),
       "HTTP/1.1 415 Unsupported Media Type", ""},
      {"a body that is no JSON", post("/json", "{", "Content-Type: application/json\r\n"),
       "HTTP/1.1 400 Bad Request", ""},
      {"JSON", post("/json", "{}", "Content-Type: application/json; charset=utf-8\r\n"),
       "HTTP/1.1 204 No Content", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string answer = served.exchange(c.request);
    EXPECT_EQ(status_line(answer), c.status) << answer.substr(0, 200);
    if (c.body) {
      // The body starts after the first blank line, four bytes past the match. Without one the
      // ASSERT leaves the whole test, so later cases do not run.
      const auto start = answer.find("\r\n\r\n");
      ASSERT_NE(start, std::string::npos);
      EXPECT_EQ(answer.substr(start + 4), c.body);
    }
  }
}

TEST(Serve, KeepsTheConnectionForRequestsInARowAndEndsWithTheOneThatAsksToClose) {
  Served served(echo_router());
  const std::string first = "GET /echo HTTP/1.1\r\nHost: x\r\n\r\n";
  const std::string second = "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\nabc";
  const std::string third = "GET /nothing HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
  // All three in one write: the server must keep what it read past each request.
  const std::string answer = served.exchange(first + second + third);
  const auto ok1 = answer.find("HTTP/1.1 200 OK");
  // Searching from one past the first match finds the second answer. Were ok1 npos, the sum would
  // wrap to 0, but the assertion on ok1 below then fails first.
  const auto ok2 = answer.find("HTTP/1.1 200 OK", ok1 + 1);
  const auto missing = answer.find("HTTP/1.1 404 Not Found");
  ASSERT_NE(ok1, std::string::npos) << answer;
  ASSERT_NE(ok2, std::string::npos) << answer;
  ASSERT_NE(missing, std::string::npos) << answer;
  EXPECT_LT(ok2, missing);
  EXPECT_NE(answer.find("\r\n\r\ngot"), std::string::npos);
  EXPECT_NE(answer.find("abc|"), std::string::npos);
  EXPECT_NE(answer.find("connection: close\r\n"), std::string::npos);

  // HTTP/1.0 without keep-alive closes after its one answer.
  EXPECT_EQ(status_line(served.exchange("GET /echo HTTP/1.0\r\n\r\n")), "HTTP/1.1 200 OK");
}

TEST(Serve, LayersSeeEveryRequestAndTheirHeadersReachEveryAnswer) {
  auto router = echo_router();
  router->layer(
      [](Request request, jvr_http::Peer, jvr_http::Next next) -> asio::awaitable<Response> {
        // Returning here skips both `next` and the header below, which is why the refused case
        // expects no x-layer. The test sends the name in lower case, so the look-up must ignore
        // case.
        if (request.header("X-Refuse")) co_return jvr_http::plain(421);
        auto inner = next(std::move(request));
        Response response = co_await std::move(inner);
        // Set on the finished answer, so it also lands on the 404 and 413 that no handler of a
        // route produced.
        response.set("x-layer", "seen");
        co_return response;
      });
  Served served(router);
  struct Case {
    const char* what;
    std::string request;
    const char* status;
    bool marked;
  };
  const Case cases[] = {
      {"a route", post("/echo", "x"), "HTTP/1.1 200 OK", true},
      {"no route", post("/none", "x"), "HTTP/1.1 404 Not Found", true},
      {"too large", post("/echo", std::string(70000, 'x')), "HTTP/1.1 413 Content Too Large", true},
      {"refused by the layer", post("/echo", "x", "x-refuse: 1\r\n"),
       "HTTP/1.1 421 Misdirected Request", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string answer = served.exchange(c.request);
    EXPECT_EQ(status_line(answer), c.status);
    EXPECT_EQ(answer.find("x-layer: seen\r\n") != std::string::npos, c.marked) << answer;
  }
}

}  // namespace
