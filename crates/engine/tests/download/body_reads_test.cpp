/*
 * Checks how an answer's body is read piece by piece: looking at its start and giving it back
 * whole, reading up to a limit, stopping on a token, and taking bytes that landed in a sink.
 * Bodies are either built from strings or sent by a local server with a known pattern, so a lost,
 * doubled or swapped byte shows in the comparison. Coroutines run through block_on, which lets the
 * lambdas capture the test's locals by reference.
 */
#include "download/request/body_reads.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "download/cancellable.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_test/http_server.hpp"

namespace jvr_engine::download {
namespace {

using namespace std::chrono_literals;

Bytes bytes_of(const std::string& text) {
  return Bytes(std::vector<std::uint8_t>(text.begin(), text.end()));
}

std::string text_of(const Bytes& bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::string text_of(Piece piece) {
  return std::string(reinterpret_cast<const char*>(piece.data()), piece.size());
}

// A body that gives the pieces in turn, then ends.
Body body_of(const std::vector<std::string>& pieces) {
  // Built from the last piece to the first, because each body owns the one that follows it: for
  // "ab", "cd" the body of "cd" is made first and then moved into the body of "ab".
  std::unique_ptr<Body> rest;
  for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) {
    rest = std::make_unique<Body>(bytes_of(*it), std::move(rest));
  }
  // Without pieces there is nothing to wrap; the empty head must not show up as a piece when the
  // body is drained.
  if (!rest) return Body(Bytes(), nullptr);
  return std::move(*rest);
}

// Every piece the body still gives, in order; "!" stands for an error.
asio::awaitable<std::vector<std::string>> drain(Body& body) {
  std::vector<std::string> out;
  for (;;) {
    // Three results are told apart: an error, a value without a piece, which is the end, and a
    // piece.
    auto piece = co_await body.chunk();
    if (!piece) {
      out.push_back("!");
      break;
    }
    if (!*piece) break;
    out.push_back(text_of(**piece));
  }
  co_return out;
}

// Members are destroyed in reverse order, so the server goes before the runtime. Clients are
// locals of the tests and are gone before both.
class BodyReads : public ::testing::Test {
 protected:
  rt::Runtime runtime_{2};
  jvr_test::HttpServer server_;

  http::ClientConfig config() {
    http::ClientConfig c;
    c.user_agent = "jvr-test";
    c.connect_timeout = 5s;
    c.read_timeout = 10s;
    return c;
  }
};

TEST_F(BodyReads, PeekTakesWholePiecesAndGivesThemBack) {
  const std::string big(16384, 'a');
  struct Case {
    std::vector<std::string> pieces;
    std::size_t limit;
    std::string look;
    std::vector<std::string> then;  // what the returned body gives
  };
  // Peek stops once the limit is reached but doesn't split a piece. With limit 3, "ab" gives 2
  // bytes, so "cd" is taken too and the look is "abcd"; the returned body gives those 4 bytes as
  // one piece, then "ef". Limit 0 takes nothing, and no empty piece is put in front.
  const Case cases[] = {
      {{big, "rest"}, 64, big, {big, "rest"}}, {{"ab", "cd", "ef"}, 3, "abcd", {"abcd", "ef"}},
      {{"short"}, 64, "short", {"short"}},     {{}, 64, "", {}},
      {{"abc", "def"}, 0, "", {"abc", "def"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pieces.size());
    auto run = [&]() -> asio::awaitable<void> {
      auto peeked = co_await peek(body_of(c.pieces), c.limit);
      // The ASSERT macros leave with a plain return, which a coroutine can't have, so an EXPECT is
      // followed by co_return.
      EXPECT_TRUE(peeked.has_value());
      if (!peeked) co_return;
      EXPECT_EQ(text_of(peeked->look), c.look);
      EXPECT_EQ(co_await drain(peeked->body), c.then);
    };
    runtime_.block_on(run());
  }
}

TEST_F(BodyReads, PeekedLooksNestAndAnswerBodiesStayWhole) {
  const std::uint64_t size = 1'000'000;
  jvr_test::HttpResponse response;
  response.body = jvr_test::Body::pattern(size);
  server_.on("/file", response);
  http::Client client(runtime_.executor(), config());
  http::Request request;
  request.url = *url::Url::parse(server_.url("/file"));

  auto run = [&]() -> asio::awaitable<std::string> {
    auto sent = co_await client.send(request);
    EXPECT_TRUE(sent.has_value());
    if (!sent) co_return "";
    auto first = co_await peek(Body(std::move(*sent)), 64);
    EXPECT_TRUE(first.has_value());
    if (!first) co_return "";
    EXPECT_GE(first->look.size(), 64u);
    // The limit lies 1024 bytes beyond the first look, so this peek has to go through the bytes
    // given back and on into the answer itself.
    auto second = co_await peek(std::move(first->body), first->look.size() + 1024);
    EXPECT_TRUE(second.has_value());
    if (!second) co_return "";
    EXPECT_EQ(text_of(second->look).substr(0, first->look.size()), text_of(first->look));
    std::string all;
    for (const std::string& piece : co_await drain(second->body))
      all += piece;
    co_return all;
  };
  const std::string all = runtime_.block_on(run());
  // Compared inside EXPECT_TRUE so that a failure prints the size and not a million bytes.
  EXPECT_TRUE(all == jvr_test::pattern_bytes(0, size)) << "got " << all.size() << " bytes";
}

TEST_F(BodyReads, ReadUpToStopsAtThePieceThatReachesTheLimit) {
  struct Case {
    std::uint64_t size;
    std::size_t limit;
  };
  // One body is longer than the limit, one ends before it, and one is empty; an early end is a
  // success.
  const Case cases[] = {{1'000'000, 262'144}, {100, 262'144}, {0, 1024}};
  std::stop_source live;  // never stopped: every piece still races it
  http::Client client(runtime_.executor(), config());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    jvr_test::HttpResponse response;
    response.body = jvr_test::Body::pattern(c.size);
    server_.on("/page", response);
    http::Request request;
    request.url = *url::Url::parse(server_.url("/page"));
    auto run = [&]() -> asio::awaitable<std::expected<std::string, Error>> {
      auto sent = co_await client.send(request);
      if (!sent) co_return std::unexpected(Error::from(sent.error()));
      auto reading = until_stopped(live.get_token(), read_up_to(std::move(*sent), c.limit));
      co_return co_await std::move(reading);
    };
    auto read = runtime_.block_on(run());
    ASSERT_TRUE(read.has_value()) << read.error().text();
    // The last piece may overshoot, so the size has a lower bound and no exact value: at least
    // 262144 for the first case, 100 for the second and 0 for the third.
    EXPECT_GE(read->size(), std::min<std::uint64_t>(c.size, c.limit));
    if (c.size > c.limit) {
      EXPECT_LT(read->size(), c.size) << "the rest is dropped unread";
    }
    EXPECT_TRUE(*read == jvr_test::pattern_bytes(0, read->size()));
  }
}

TEST_F(BodyReads, ReadUpToEndsWhenTheTokenStops) {
  jvr_test::HttpResponse response;
  response.body = jvr_test::Body::pattern(10'000);
  // At this rate the 10000 bytes would take 500 s, so the read is still under way when the stop
  // comes after 300 ms.
  response.delivery.bytes_per_second = 20;  // far slower than the read needs
  server_.on("/slow", response);
  http::Client client(runtime_.executor(), config());
  http::Request request;
  request.url = *url::Url::parse(server_.url("/slow"));
  std::stop_source stop;
  auto run = [&]() -> asio::awaitable<std::expected<std::string, Error>> {
    auto sent = co_await client.send(request);
    if (!sent) co_return std::unexpected(Error::from(sent.error()));
    auto reading = until_stopped(stop.get_token(), read_up_to(std::move(*sent), 10'000));
    co_return co_await std::move(reading);
  };
  // The stop must come from another thread, as block_on holds this one. Declared after the stop
  // source, the thread is joined before the source is destroyed.
  std::jthread stopper([&] {
    std::this_thread::sleep_for(300ms);
    stop.request_stop();
  });
  auto read = runtime_.block_on(run());
  ASSERT_FALSE(read.has_value());
  EXPECT_TRUE(read.error().is<Error::Cancelled>()) << read.error().text();
}

asio::awaitable<std::expected<int, Error>> slept(std::chrono::milliseconds wait, int value) {
  co_await rt::sleep_for(wait);
  co_return value;
}

// The wait gives way to the slot, as every wait of a run does.
asio::awaitable<std::expected<int, Error>> after(std::chrono::milliseconds wait, int value,
                                                 bool* started) {
  *started = true;
  auto sleeping = slept(wait, value);
  auto giving_way = or_cancelled(std::move(sleeping));
  co_return co_await std::move(giving_way);
}

asio::awaitable<std::expected<int, Error>> throws() {
  // The wait comes first, so the exception is thrown after the task has been suspended and
  // resumed, not during its start.
  co_await rt::sleep_for(1ms);
  throw std::runtime_error("broken");
}

TEST_F(BodyReads, UntilStoppedCancelsTheTaskWhenTheTokenStops) {
  bool started = false;
  std::stop_source live;
  auto quick = runtime_.block_on(until_stopped(live.get_token(), after(1ms, 7, &started)));
  EXPECT_EQ(quick, 7);

  std::stop_source stopped_before;
  stopped_before.request_stop();
  // The quick task above has set the flag; it is cleared so that the check below speaks of the
  // next task alone.
  started = false;
  auto never =
      runtime_.block_on(until_stopped(stopped_before.get_token(), after(1ms, 7, &started)));
  ASSERT_FALSE(never.has_value());
  EXPECT_TRUE(never.error().is<Error::Cancelled>());
  // Calling after() merely creates the coroutine. Its first line sets the flag, so a flag still
  // false shows that the body was not entered.
  EXPECT_FALSE(started) << "a stopped token never starts the task";

  std::stop_source later;
  std::jthread stopper([&] {
    std::this_thread::sleep_for(100ms);
    later.request_stop();
  });
  // With a wait of an hour, the test can end soon only if the stop reaches the sleeping task and
  // doesn't just mark the result afterwards.
  auto cut = runtime_.block_on(until_stopped(later.get_token(), after(1h, 7, &started)));
  ASSERT_FALSE(cut.has_value());
  EXPECT_TRUE(cut.error().is<Error::Cancelled>());

  // An exception passes through to the caller as it is and is not turned into an Error.
  EXPECT_THROW(runtime_.block_on(until_stopped(live.get_token(), throws())), std::runtime_error);
}

// A reader's memory that lands each put whole and hands the puts out one at a time, so that
// several can lie there between two asks.
class PieceSink : public http::BodySink {
 public:
  bool put(std::span<const std::uint8_t> bytes) override {
    std::lock_guard guard(lock_);
    // A full sink refuses the piece whole and copies nothing, so the refused bytes remain with the
    // caller.
    if (landed_.size() >= kRoom) return false;
    landed_.emplace_back(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return true;
  }
  std::span<const std::uint8_t> hand_out() override {
    std::lock_guard guard(lock_);
    if (landed_.empty()) return {};
    // The piece is moved out of the queue before its slot is popped, as the returned span points
    // into given_. The span therefore holds until the next hand_out, which overwrites given_.
    given_ = std::move(landed_.front());
    landed_.pop_front();
    return {reinterpret_cast<const std::uint8_t*>(given_.data()), given_.size()};
  }
  bool room() override {
    std::lock_guard guard(lock_);
    return landed_.size() < kRoom;
  }
  bool open() override { return true; }

 private:
  // Counts pieces, not bytes.
  static constexpr std::size_t kRoom = 8;
  std::mutex lock_;
  std::deque<std::string> landed_;
  std::string given_;
};

TEST_F(BodyReads, LandedBytesAreTakenInOrderBetweenWaitsAndCountAsRead) {
  struct Case {
    const char* name;
    std::uint64_t size;
    std::string head;  // given before the answer's body
  };
  const Case cases[] = {
      {"an answer", 3'000'000, ""},
      {"an answer behind bytes read ahead", 3'000'000, "ahead"},
      {"an empty answer", 0, ""},
  };
  http::Client client(runtime_.executor(), config());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    jvr_test::HttpResponse response;
    response.body = jvr_test::Body::pattern(c.size);
    server_.on("/landed", response);
    http::Request request;
    request.url = *url::Url::parse(server_.url("/landed"));
    struct Read {
      std::string body;
      std::uint64_t landed = 0;  // bytes taken without a wait
      std::optional<std::uint64_t> len_at_end;
      bool failed = false;
    };
    auto run = [&]() -> asio::awaitable<Read> {
      Read out;
      auto sent = co_await client.send(request);
      if (!sent) {
        out.failed = true;
        co_return out;
      }
      // With a head, the answer becomes the rest of a body that starts with "ahead", so bytes held
      // in memory must come out before any from the network.
      Body body = c.head.empty() ? Body(std::move(*sent))
                                 : Body(bytes_of(c.head), std::make_unique<Body>(std::move(*sent)));
      auto sink = std::make_shared<PieceSink>();
      for (;;) {
        // Only an answer's own bytes lie in the sink: bytes read ahead come through chunk.
        for (Piece landed = body.landed(*sink); !landed.empty(); landed = body.landed(*sink)) {
          out.body += text_of(landed);
          out.landed += landed.size();
        }
        // The sink is handed over with the ask, which lets the transfer put bytes there while this
        // reader is busy elsewhere. The landed bytes are taken before each ask, since they come
        // earlier in the body than the next chunk.
        auto reading = body.chunk(std::chrono::steady_clock::now() + 5s, sink);
        auto piece = co_await std::move(reading);
        if (!piece) {
          out.failed = true;
          break;
        }
        if (!*piece) break;
        // An empty piece is not the end of the body; the loop goes round to look into the sink
        // again.
        if ((*piece)->empty()) continue;
        out.body += text_of(**piece);
        // A reader slower than the network: the transfer, resumed by the ask, lands more
        // meanwhile (the sink full, or what came within the wait).
        if (out.body.size() <= c.head.size()) continue;
        // Sleeps in steps of 1 ms, at most 50 times, and stops early once the sink is full.
        for (int i = 0; i < 50 && sink->room(); ++i)
          co_await rt::sleep_for(1ms);
      }
      out.len_at_end = body.len();
      co_return out;
    };
    const Read got = runtime_.block_on(run());
    ASSERT_FALSE(got.failed);
    EXPECT_TRUE(got.body == c.head + jvr_test::pattern_bytes(0, c.size))
        << "got " << got.body.size() << " bytes";
    if (c.size > 0) {
      EXPECT_GT(got.landed, 0u) << "nothing was taken as it lay";
    }
    // Landed bytes count as read too: if they were left out of the sum, the length still to come
    // would not be 0 here.
    EXPECT_EQ(got.len_at_end, std::optional<std::uint64_t>(0));
  }
}

}  // namespace
}  // namespace jvr_engine::download
