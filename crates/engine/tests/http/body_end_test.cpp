// A body that breaks off must fail, whatever its framing; only its real end ends it cleanly.

#include <gtest/gtest.h>

#include <string>

#include "jvr_engine/http/client.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_test/http_server.hpp"

namespace {

using namespace std::chrono_literals;
using jvr_engine::http::Client;
using jvr_engine::http::ClientConfig;
using jvr_engine::http::ClientError;
using jvr_engine::http::Request;
using jvr_test::Framing;
using jvr_test::HttpResponse;

// The body keeps what arrived before a failure, so a test can check both. An empty error means
// that the body ended cleanly.
struct WholeBody {
  std::string body;
  std::optional<ClientError> error;
};

// Collects the body piece by piece until its end or the first error. The client is held by
// reference across suspensions and must outlive the coroutine; the callers ensure this by waiting
// in block_on.
asio::awaitable<WholeBody> read_all(Client& client, std::string address) {
  WholeBody out;
  Request request;
  request.url = *jvr_engine::url::Url::parse(address);
  auto sent = co_await client.send(std::move(request));
  if (!sent) {
    out.error = sent.error();
    co_return out;
  }
  for (;;) {
    auto piece = co_await sent->chunk();
    if (!piece) {
      out.error = piece.error();
      break;
    }
    // An empty piece is the regular end of the body, whereas a break arrives as an error above.
    // Mixing up the two would make a cut download look complete.
    if (piece->empty()) break;
    out.body.append(reinterpret_cast<const char*>(piece->data()), piece->size());
  }
  co_return out;
}

TEST(HttpBodyEnd, ABodyThatBreaksOffFails) {
  // Larger than the 70'000 bytes after which some cases cut, so those bodies are always
  // unfinished.
  constexpr std::uint64_t kSize = 200'000;
  struct Case {
    const char* name;
    Framing framing;
    std::optional<std::uint64_t> cut_after;
    bool last_chunk;
    bool reset;
  };
  // In the cases without a last chunk all the data is sent, so a full count of bytes alone does
  // not prove that the body ended.
  const Case cases[] = {
      {"chunked, every data chunk but not the last chunk", Framing::kChunked, std::nullopt, false,
       false},
      {"chunked, closed inside a chunk", Framing::kChunked, 70'000, true, false},
      {"chunked, reset inside a chunk", Framing::kChunked, 70'000, true, true},
      {"chunked, reset where the last chunk belongs", Framing::kChunked, std::nullopt, false, true},
      {"with a length, reset", Framing::kContentLength, 70'000, true, true},
      {"ended by closing, reset", Framing::kClose, 70'000, true, true},
  };
  jvr_engine::rt::Runtime runtime(2);
  jvr_test::HttpServer server;
  ClientConfig config;
  config.user_agent = "jvr-test";
  config.connect_timeout = 5s;
  config.read_timeout = 5s;
  Client client(runtime.executor(), config);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpResponse answer;
    answer.body = jvr_test::Body::pattern(kSize);
    answer.delivery.framing = c.framing;
    answer.delivery.cut_after = c.cut_after;
    answer.delivery.last_chunk = c.last_chunk;
    answer.delivery.reset = c.reset;
    // Every case uses the same path, server and client, so a connection broken in one case must
    // not disturb the next.
    server.on("/f", answer);
    WholeBody got = runtime.block_on(read_all(client, server.url("/f")));
    ASSERT_TRUE(got.error) << "ended cleanly after " << got.body.size() << " bytes";
    // The kind must say that the body failed, not the connecting or the sending.
    EXPECT_EQ(got.error->kind, jvr_engine::http::ErrorKind::Body);
    EXPECT_LE(got.body.size(), kSize);
    // How much arrives before a break is not fixed, so the bytes are compared with a pattern of
    // the length received.
    EXPECT_TRUE(got.body == jvr_test::pattern_bytes(0, got.body.size()));
  }
}

// The counterpart: a body without a length whose connection closes in order has simply ended.
TEST(HttpBodyEnd, AClosedConnectionEndsABodyWithoutLength) {
  jvr_engine::rt::Runtime runtime(2);
  jvr_test::HttpServer server;
  HttpResponse answer;
  answer.body = jvr_test::Body::pattern(70'000);
  // Here only the manner of closing tells the end from a break: the same framing with a reset must
  // fail in the test above.
  answer.delivery.framing = Framing::kClose;
  server.on("/f", answer);
  ClientConfig config;
  config.read_timeout = 5s;
  Client client(runtime.executor(), config);
  WholeBody got = runtime.block_on(read_all(client, server.url("/f")));
  ASSERT_FALSE(got.error);
  EXPECT_TRUE(got.body == jvr_test::pattern_bytes(0, 70'000));
}

}  // namespace
