/*
 * Runs first requests against a test server and checks what comes back: the final answer and its
 * body, or the exact error. The fixture owns the runtime and the server, builds a client from test
 * options, and drives each coroutine to its end with block_on. Every result passes through
 * summed_of, which flattens an answer or an error into plain values that outlive the connection.
 * The server's record of requests grows through a test, so the looped cases remember its size
 * beforehand and compare only what was added. Later tests add retries with a log, the second
 * User-Agent, and probes that may keep the open answer.
 */
#include "jvr_engine/download/first_request.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "download/cancellable.hpp"
#include "download/request/body_reads.hpp"
#include "fakes/fake_clock.hpp"
#include "jvr_engine/download/probe.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_test/http_server.hpp"

namespace jvr_engine::download {
namespace {

using namespace std::chrono_literals;
using jvr_test::HttpRequest;
using jvr_test::HttpResponse;

// The HTML type alone is enough for a get that expects a file to turn this answer down, unless a
// refresh in it leads on.
HttpResponse page(std::string body) {
  HttpResponse r;
  r.headers.set("Content-Type", "text/html; charset=utf-8");
  r.body = std::move(body);
  return r;
}

// An empty type leaves the Content-Type header out altogether, so the engine has to judge the
// answer by its first bytes.
HttpResponse file(std::string body, std::string type = "application/octet-stream") {
  HttpResponse r;
  if (!type.empty()) r.headers.set("Content-Type", type);
  r.body = std::move(body);
  return r;
}

// Collects what a run reports. The lock covers both vectors, since reports may come from runtime
// threads; the tests read them without it, once block_on has returned.
class Log : public RunLog {
 public:
  void event(std::string text) override {
    std::lock_guard guard(lock);
    events.push_back(std::move(text));
  }
  void retrying(std::uint32_t number, const Error& error) override {
    std::lock_guard guard(lock);
    retries.emplace_back(number, error);
  }
  std::mutex lock;
  std::vector<std::string> events;
  std::vector<std::pair<std::uint32_t, Error>> retries;
};

// What a finished get comes to: the answer's status, final path and body, or the error.
struct Summed {
  // Stays 0 when error is set, as do the empty path and body.
  std::uint16_t status = 0;
  std::string path;
  std::string body;
  std::optional<Error> error;
};

// Takes the result by value, so the answer lives in this coroutine's frame while its body is read.
// A body that fails to read leaves body empty and error unset, so a test has to compare body to
// notice it.
asio::awaitable<Summed> summed_of(std::expected<FirstAnswer, Error> got) {
  if (!got) co_return Summed{0, "", "", got.error()};
  Summed out;
  out.status = got->answer.status();
  out.path = got->answer.url().path();
  // The limit is 1,048,576 bytes; the longest body served here, 400,007 bytes, stays well below
  // it.
  auto reading = read_up_to(whole_body(*got), 1 << 20);
  auto read = co_await std::move(reading);
  if (read) out.body = *read;
  co_return out;
}

asio::awaitable<Summed> summed(asio::awaitable<std::expected<FirstAnswer, Error>> asking) {
  auto got = co_await std::move(asking);
  auto summing = summed_of(std::move(got));
  co_return co_await std::move(summing);
}

class FirstRequest : public ::testing::Test {
 protected:
  // Declared before server_, so it is destroyed after it.
  rt::Runtime runtime_{2};
  jvr_test::HttpServer server_;

  // Fixes the User-Agent and turns off its automatic choice, so requests are predictable. The
  // short timeouts and the 10 ms retry base keep failing and retrying tests quick; the defaults
  // are 30 s and 1 s.
  Options options() {
    Options o;
    o.user_agent = "jvr-browser";
    o.auto_agent = false;
    o.connect_timeout = 5s;
    o.read_timeout = 5s;
    o.retry_base = 10ms;
    return o;
  }

  // The path has to make a valid URL together with the server's address, because the parsed result
  // is dereferenced without a check.
  url::Url at(const std::string& path) { return *url::Url::parse(server_.url(path)); }

  // Blocks on the runtime to build the client, so it has to be called from the test's own thread
  // and not from inside a coroutine.
  DownloadClient client(const Options& o) {
    auto built = runtime_.block_on(jvr_engine::download::client_with(
        o, at("/"), std::make_shared<AsGet>(), server::ServerSeen(), true));
    EXPECT_TRUE(built.has_value());
    return *built;
  }

  // Asks with a fresh client each time, so no cookie or connection of an earlier call carries over
  // through the client. The default token has no stop source behind it and can never cancel.
  Summed get(const std::string& path, bool expects_file, std::stop_token cancel = {}) {
    Options o = options();
    // The client is built right here, but an awaitable does nothing until awaited: the request
    // itself starts under block_on below.
    auto asking = jvr_engine::download::get(client(o), at(path), http::Headers(), std::nullopt,
                                            false, expects_file);
    return runtime_.block_on(summed(until_stopped(std::move(cancel), std::move(asking))));
  }

  // Lists the paths of all requests since the server started, in the order it recorded them, and
  // not just those of the latest get.
  std::vector<std::string> paths() {
    std::vector<std::string> out;
    for (const HttpRequest& r : server_.requests())
      out.push_back(r.path());
    return out;
  }
};

// A redirect status, a Refresh header and a refresh in the page's markup all have to end at /file,
// with each hop asked once. For example, /one gives 302 to /two, which gives 301 to /file: three
// requests, and the answer's path is /file.
TEST_F(FirstRequest, FollowsWhatLeadsToTheFile) {
  server_.on("/file", file("the file"));
  server_.on("/one", HttpResponse::redirect(302, "/two"));
  server_.on("/two", HttpResponse::redirect(301, "/file"));
  HttpResponse refresh = page("<p>wait</p>");
  // A delay of 0 lets the get go on at once; longer delays have their own tests below.
  refresh.headers.set("Refresh", "0; url=/file");
  server_.on("/refresh", refresh);
  server_.on("/meta", page("<meta http-equiv=\"refresh\" content=\"0;url=/file\">"));
  struct Case {
    std::string path;
    std::vector<std::string> asked;
  };
  const Case cases[] = {
      {"/one", {"/one", "/two", "/file"}},
      {"/refresh", {"/refresh", "/file"}},
      {"/meta", {"/meta", "/file"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::size_t before = server_.request_count();
    Summed got = get(c.path, true);
    ASSERT_FALSE(got.error) << got.error->text();
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(got.path, "/file");
    EXPECT_EQ(got.body, "the file");
    // Skips what earlier cases asked. For the second case before is 3, so only /refresh and /file
    // are compared.
    auto asked = paths();
    EXPECT_EQ(
        std::vector<std::string>(asked.begin() + static_cast<std::ptrdiff_t>(before), asked.end()),
        c.asked);
  }
}

TEST_F(FirstRequest, CarriesThePagesCookieToItsTarget) {
  HttpResponse refresh = page("<p>wait</p>");
  refresh.headers.set("Refresh", "0; url=/file");
  refresh.headers.add("Set-Cookie", "ticket=abc; Path=/");
  server_.on("/refresh", refresh);
  server_.on("/file", file("the file"));
  Summed got = get("/refresh", true);
  ASSERT_FALSE(got.error) << got.error->text();
  auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 2u);
  // Only the name and value go back; Path=/ is an instruction to the client. The header has to
  // come from the first answer, as the get was given no headers of its own.
  EXPECT_EQ(requests[1].headers.get("Cookie"), "ticket=abc");
}

// Each refusal has to arrive as its own kind of error, because callers treat the kinds
// differently.
TEST_F(FirstRequest, FailsWithTheReasonOfAnAnswerThatIsNotTheFile) {
  HttpResponse challenge = page("<p>checking your browser</p>");
  challenge.status = 403;
  // This header is what turns a plain 403 into BotCheck; the 403 without it in a later test comes
  // out as Status.
  challenge.headers.set("cf-mitigated", "challenge");
  server_.on("/challenge", challenge);
  HttpResponse busy = HttpResponse::text(429, "slow down");
  busy.headers.set("Retry-After", "30");
  server_.on("/busy", busy);
  server_.on("/gone", HttpResponse::text(404, "no"));
  server_.on("/waiting", page("<p>your download starts soon</p>"));
  server_.on("/untyped-page", file("<html><body>sign in</body></html>", ""));
  struct Case {
    std::string path;
    bool expects_file;
    Error error;
  };
  // The 30 in Retry-After becomes the 30 s inside Throttled. The last two cases are pages in place
  // of a file: one is known by its type, the other, which has no type, by its markup.
  const Case cases[] = {
      {"/challenge", true, Error::BotCheck{}},      {"/busy", true, Error::Throttled{429, 30s}},
      {"/gone", true, Error::Status{404}},          {"/waiting", true, Error::GotWebPage{}},
      {"/untyped-page", true, Error::GotWebPage{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Summed got = get(c.path, c.expects_file);
    ASSERT_TRUE(got.error);
    EXPECT_EQ(*got.error, c.error) << got.error->text();
  }
}

// A length that overflows or disagrees with itself would make a cut answer look complete.
TEST_F(FirstRequest, RefusesAnAnswerWhoseLengthCannotBeTrusted) {
  struct Case {
    const char* path;
    std::vector<std::string> lengths;
    std::optional<std::string> error;
  };
  // The first number exceeds 18446744073709551615, the largest 64-bit count. Two values that
  // differ are refused whether they come as two headers or as one list, while equal ones count as
  // one: 10 and 10 match the ten bytes of the body. In /controls the control character U+009B and
  // a stray 0x9b byte have to be shown escaped. That literal is split because the 2 after \x9b
  // would otherwise be read as part of the hex escape.
  const Case cases[] = {
      {"/overflowing",
       {"99999999999999999999999"},
       "the server's answer gives a length that is not a byte count: Content-Length "
       "\"99999999999999999999999\""},
      {"/two", {"10", "20"}, "the server's answer gives two different lengths: 10 and 20 bytes"},
      {"/listed", {"10, 20"}, "the server's answer gives two different lengths: 10 and 20 bytes"},
      {"/signed",
       {"+10"},
       "the server's answer gives a length that is not a byte count: "
       "Content-Length \"+10\""},
      {"/controls",
       {"1\xc2\x9b"
        "2J\x9b"},
       "the server's answer gives a length that is not a byte count: "
       "Content-Length \"1\\u{9b}2J\\x9b\""},
      {"/same-twice", {"10", "10"}, std::nullopt},
      {"/same-listed", {"10, 10"}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    HttpResponse r = file("0123456789");
    // Uses add and not set, so that a second length becomes a second header beside the first.
    for (const auto& length : c.lengths)
      r.headers.add("Content-Length", length);
    r.delivery.keep_alive = false;
    server_.on(c.path, r);
    Summed got = get(c.path, true);
    if (!c.error) {
      ASSERT_FALSE(got.error) << got.error->text();
      EXPECT_EQ(got.body, "0123456789");
      continue;
    }
    ASSERT_TRUE(got.error);
    EXPECT_TRUE(got.error->is<Error::BadAnswer>()) << got.error->text();
    EXPECT_EQ(got.error->text(), *c.error);
    // Fatal, so the error is not one to be retried.
    EXPECT_TRUE(got.error->is_fatal());
  }
}

// Answers the download cannot go on with say what is wrong with them.
TEST_F(FirstRequest, SaysWhatIsWrongWithAnAnswerItCannotUse) {
  HttpResponse huge = file("the file");
  // A single header value of 1,048,576 bytes, which is more than the client accepts.
  huge.headers.set("X-Padding", std::string(1 << 20, 'a'));
  server_.on("/huge-header", huge);
  server_.on("/to-file", HttpResponse::redirect(302, "file:///etc/passwd"));
  server_.on("/to-gopher", HttpResponse::redirect(301, "GOPHER://gopher.example/1"));
  // Nothing is registered for /missing, so this redirect is followed and the error is the 404 of
  // its target.
  server_.on("/to-page", HttpResponse::redirect(302, "/missing"));
  server_.on("/to-ftp", HttpResponse::redirect(302, "ftp://127.0.0.1:1/file.bin"));
  struct Case {
    const char* path;
    std::string sentence;
  };
  const Case cases[] = {
      {"/huge-header", "the server's answer headers are too large"},
      {"/to-file", "the server redirected to an address of a kind that is not downloaded (file:)"},
      {"/to-gopher",
       "the server redirected to an address of a kind that is not downloaded (gopher:)"},
      {"/to-page", "server answered 404 Not Found"},
      {"/to-ftp",
       "the server redirected to an FTP address, which a web download does not follow (ftp:)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Summed got = get(c.path, true);
    ASSERT_TRUE(got.error);
    EXPECT_EQ(got.error->text(), c.sentence);
  }
}

// A typed page like this one fails with GotWebPage when a file is expected; the flag alone makes
// the difference.
TEST_F(FirstRequest, AcceptsAPageWhenNoFileIsExpected) {
  server_.on("/waiting", page("<p>hello</p>"));
  Summed got = get("/waiting", false);
  ASSERT_FALSE(got.error) << got.error->text();
  EXPECT_EQ(got.body, "<p>hello</p>");
}

TEST_F(FirstRequest, AnAnswerLookedAtIsGivenWholeAndAskedAgainOnlyForTheCookiesItSet) {
  // Since 7 and 256 share no factor, the values run through all 256 bytes before repeating, zero
  // included. Any step that treats the body as text would change it.
  std::string binary(10'000, '\0');
  for (std::size_t i = 0; i < binary.size(); ++i)
    binary[i] = static_cast<char>(i * 7 % 256);
  server_.on("/blob", file(binary, ""));
  server_.on("/page", page("<p>hello</p>"));
  // Longer than the look, and of no stated length: the look and the rest make the page.
  const std::string long_text = "<p>" + std::string(400'000, 'x') + "</p>";
  HttpResponse long_page = page(long_text);
  // Chunked framing states no length up front, so the end of the body is known only from the last
  // chunk.
  long_page.delivery.framing = jvr_test::Framing::kChunked;
  server_.on("/long", long_page);
  // The handler sets the cookie on every answer, yet only two requests are expected: the second
  // answer must not lead to a third.
  HttpResponse cookie = file(binary, "");
  cookie.headers.set("Set-Cookie", "seen=1");
  server_.on("/cookie", cookie);
  struct Case {
    std::string path;
    bool expects_file;
    std::string body;
    std::vector<std::string> asked;
  } cases[] = {
      {"/blob", true, binary, {"/blob"}},
      {"/page", false, "<p>hello</p>", {"/page"}},
      {"/long", false, long_text, {"/long"}},
      {"/cookie", true, binary, {"/cookie", "/cookie"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::size_t before = server_.requests().size();
    Summed got = get(c.path, c.expects_file);
    ASSERT_FALSE(got.error) << got.error->text();
    EXPECT_EQ(got.body, c.body);
    const std::vector<std::string> all = paths();
    EXPECT_EQ(
        std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()),
        c.asked);
  }
  // The cookie the answer set went with the second request.
  const auto asked = server_.requests();
  // Depends on /cookie being the last case, since back() is the last request of the whole test. A
  // case added after it would break this check.
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.back().headers.get("Cookie").value_or(""), "seen=1");
}

// The page holds a refresh that a GET would follow, but a POST has to stop at its first answer,
// hence the single request. Passing body bytes is what makes the request a POST.
TEST_F(FirstRequest, APostIsAcceptedAsItComes) {
  server_.on("/form", page("<meta http-equiv=\"refresh\" content=\"0;url=/file\">"));
  Options o = options();
  Summed got = runtime_.block_on(
      summed(jvr_engine::download::get(client(o), at("/form"), http::Headers(),
                                       std::vector<std::uint8_t>{'a', '=', '1'}, false, false)));
  ASSERT_FALSE(got.error) << got.error->text();
  auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].body, "a=1");
}

// Stopping has to end the wait before the refresh. /file is registered, so a wait that ended by
// going on would show up as a second request.
TEST_F(FirstRequest, ADelayedRefreshGivesWayToCancellation) {
  HttpResponse refresh = page("<p>wait</p>");
  refresh.headers.set("Refresh", "30; url=/file");
  server_.on("/refresh", refresh);
  server_.on("/file", file("the file"));
  std::stop_source stop;
  // Waits for the request to arrive before stopping, so the cancellation does not hit the
  // connecting stage; the extra 100 ms gives the get time to read the page and begin its delay.
  std::thread canceller([&] {
    server_.wait_for_requests(1, 60s);
    std::this_thread::sleep_for(100ms);
    stop.request_stop();
  });
  Summed got = get("/refresh", true, stop.get_token());
  // Joined before any ASSERT: a failed one returns from the test, and destroying a thread that is
  // still joinable ends the process.
  canceller.join();
  ASSERT_TRUE(got.error);
  EXPECT_EQ(*got.error, Error(Error::Cancelled{}));
  EXPECT_EQ(paths(), std::vector<std::string>{"/refresh"});
}

// The page asks for 30 s, but the wait is cut to 10 s and is measured on the clock from the
// options, so the test takes no real time for it.
TEST_F(FirstRequest, ADelayedRefreshWaitsOnTheDownloadsClockForTenSecondsAtMost) {
  HttpResponse refresh = page("<p>wait</p>");
  refresh.headers.set("Refresh", "30; url=/file");
  server_.on("/refresh", refresh);
  server_.on("/file", file("the file"));
  auto clock = std::make_shared<fakes::FakeClock>();
  Options o = options();
  // Has to be set before client(o) and the get are built from these options.
  o.clock = clock;
  auto asking = jvr_engine::download::get(client(o), at("/refresh"), http::Headers(), std::nullopt,
                                          false, true);
  std::optional<Summed> got;
  // The get blocks until the clock moves, so it needs a thread of its own. got is written there
  // and read only after join.
  std::thread asker([&] { got = runtime_.block_on(summed(std::move(asking))); });
  // The clock may move only once the get is asleep on it, or the advance could come before the
  // wait begins. The checks up to join are EXPECTs, so a failure still reaches the join.
  EXPECT_TRUE(clock->await_sleepers(1, 60s));
  EXPECT_EQ(clock->waits(), std::vector<fakes::FakeClock::duration>{10s});
  EXPECT_EQ(paths(), std::vector<std::string>{"/refresh"});
  clock->advance(10s);
  asker.join();
  ASSERT_TRUE(got);
  ASSERT_FALSE(got->error) << got->error->text();
  EXPECT_EQ(got->body, "the file");
  EXPECT_EQ(paths(), (std::vector<std::string>{"/refresh", "/file"}));
}

// Two 502 answers are retried and the third gives the file; a 404 is returned at once.
TEST_F(FirstRequest, FirstGetRetriesWhatIsWorthRetryingAndLogsIt) {
  // Atomic because the handler counts on the server's side while the test resets and reads it.
  std::atomic<int> asked = 0;
  server_.on("/flaky", [&](const HttpRequest&) {
    return ++asked < 3 ? HttpResponse::text(502, "bad gateway") : file("the file");
  });
  server_.on("/gone", HttpResponse::text(404, "no"));
  auto log = std::make_shared<Log>();
  Options o = options();
  Summed got =
      runtime_.block_on(summed(first_get(client(o), at("/flaky"), http::Headers(), o, true, log)));
  ASSERT_FALSE(got.error) << got.error->text();
  EXPECT_EQ(got.body, "the file");
  // The log's text counts connections from 1, while the number passed to retrying starts at 0.
  // Both describe the same connection.
  const std::string line = "Connection 1: " + Error(Error::Status{502}).text() + "; retrying";
  EXPECT_EQ(log->events, (std::vector<std::string>{line, line}));
  ASSERT_EQ(log->retries.size(), 2u);
  EXPECT_EQ(log->retries[0].first, 0u);
  EXPECT_EQ(log->retries[0].second, Error(Error::Status{502}));

  // One retry means two requests in all, one short of the third that would succeed, so the last
  // 502 comes back. The null log also shows that logging is optional.
  o.retries = 1;
  asked = 0;
  got = runtime_.block_on(
      summed(first_get(client(o), at("/flaky"), http::Headers(), o, true, nullptr)));
  ASSERT_TRUE(got.error);
  EXPECT_EQ(*got.error, Error(Error::Status{502}));
  EXPECT_EQ(asked, 2);

  auto quiet = std::make_shared<Log>();
  got =
      runtime_.block_on(summed(first_get(client(o), at("/gone"), http::Headers(), o, true, quiet)));
  // No event means no retry was made, even though one was allowed.
  EXPECT_EQ(*got.error, Error(Error::Status{404}));
  EXPECT_TRUE(quiet->events.empty());
}

// Options come by pointer because the ask changes them, and the test looks at those changes
// afterwards.
asio::awaitable<std::pair<Summed, bool>> asked_at(FirstAsk ask, Options* options,
                                                  url::Url address) {
  auto asking = ask.at(*options, std::move(address), http::Headers());
  FirstAsk::Asked asked = co_await std::move(asking);
  const bool own = asked.own_agent;
  auto summing = summed_of(std::move(asked.result));
  Summed got = co_await std::move(summing);
  co_return std::pair<Summed, bool>(std::move(got), own);
}

// A 403 makes the ask try once more with retry_agent. That agent moves into user_agent and
// retry_agent is emptied, so there is nothing left for a third try. /never is refused both times
// and ends with the second 403 after two requests.
TEST_F(FirstRequest, AsksAsTheProgramOnceWhenTheBrowsersAgentIsRefused) {
  server_.on("/picky", [](const HttpRequest& r) {
    return r.headers.get("User-Agent") == "jvr-own" ? file("the file")
                                                    : HttpResponse::text(403, "no");
  });
  server_.on("/never", HttpResponse::text(403, "no"));
  struct Case {
    std::string path;
    std::optional<Error> error;
  };
  const Case cases[] = {{"/picky", std::nullopt}, {"/never", Error::Status{403}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::size_t before = server_.request_count();
    auto log = std::make_shared<Log>();
    FirstAsk ask{std::make_shared<AsGet>(), server::ServerSeen(), log, true};
    Options o = options();
    o.retry_agent = "jvr-own";
    auto [got, own] = runtime_.block_on(asked_at(ask, &o, at(c.path)));
    // Compares two optionals, so one check covers success for /picky and the error for /never.
    EXPECT_EQ(got.error, c.error);
    EXPECT_TRUE(own);
    EXPECT_EQ(o.user_agent, "jvr-own");
    EXPECT_FALSE(o.retry_agent);
    EXPECT_EQ(
        log->events,
        std::vector<std::string>{
            "The server refused the browser's User-Agent; asking as Skerry Download Manager"});
    EXPECT_EQ(server_.request_count() - before, 2u);
  }
}

// Either info or error is set. kept is separate from kept_body because a kept answer could also
// have an empty body.
struct Looked {
  std::optional<ProbeInfo> info;
  std::optional<Error> error;
  bool kept = false;
  std::string kept_body;
};

// Probes the address and, where the answer was kept, drains it, which shows that bytes already
// looked at are still delivered.
asio::awaitable<Looked> looked(url::Url address, Options options) {
  auto probing = probe_kept(std::move(address), http::Headers(), std::move(options));
  auto probed = co_await std::move(probing);
  if (!probed) co_return Looked{std::nullopt, probed.error(), false, ""};
  Looked out{probed->info, std::nullopt, probed->kept.has_value(), ""};
  if (probed->kept) {
    for (;;) {
      auto piece = co_await probed->kept->body.chunk();
      // Stops on a failed read as well as at the end, so a body cut short shows only as a shorter
      // kept_body.
      if (!piece || !*piece) break;
      out.kept_body.append(reinterpret_cast<const char*>((*piece)->data()), (*piece)->size());
    }
  }
  co_return out;
}

// A 200 answer can be kept and used as the download itself, whereas the 206 only tells the size.
TEST_F(FirstRequest, ProbeTellsSizeAndNameAndKeepsA200) {
  HttpResponse named = file("%PDF-1.7 the rest of it", "");
  named.headers.set("Content-Disposition", "attachment; filename=\"report.pdf\"");
  server_.on("/named", named);
  // The name comes from the first bytes, which the run still gets.
  server_.on("/get/clip", file("OggS and the sound", ""));
  server_.on("/part", [](const HttpRequest&) {
    HttpResponse r = file("0123456789");
    r.status = 206;
    // The size has to be the total after the slash, 1000, and not the 10 bytes sent.
    r.headers.set("Content-Range", "bytes 0-9/1000");
    return r;
  });
  // A server that refuses HEAD does not matter: the probe asks with GET.
  server_.on("/nohead.zip", [](const HttpRequest& r) {
    return r.method == "HEAD" ? HttpResponse::text(405, "") : file("zip bytes", "application/zip");
  });
  // Type and extension both say zip, but the bytes are markup, and the bytes decide.
  HttpResponse fake = file("<!DOCTYPE html><html><body>login</body></html>", "application/zip");
  server_.on("/fake.zip", fake);
  HttpResponse badrange = file("0123456789");
  badrange.status = 206;
  // The range ends at 0, before its start at 9, so it describes no bytes and is refused.
  badrange.headers.set("Content-Range", "bytes 9-0/1000");
  server_.on("/badrange", badrange);

  struct Case {
    std::string path;
    std::optional<std::uint64_t> size;
    std::string name;
    bool kept;
    std::string body;
  };
  // Names come from different places: Content-Disposition for /named, the path for /part and
  // /nohead.zip, and the path plus an ending found from the OggS bytes for clip.ogg. Sizes of kept
  // answers equal their bodies, such as 9 for "zip bytes".
  const Case cases[] = {
      {"/named", 23, "report.pdf", true, "%PDF-1.7 the rest of it"},
      {"/get/clip", 18, "clip.ogg", true, "OggS and the sound"},
      {"/part", 1000, "part", false, ""},
      {"/nohead.zip", 9, "nohead.zip", true, "zip bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Looked got = runtime_.block_on(looked(at(c.path), options()));
    ASSERT_FALSE(got.error) << got.error->text();
    EXPECT_EQ(got.info->size, c.size);
    EXPECT_EQ(got.info->name, c.name);
    EXPECT_EQ(got.info->url, at(c.path));
    EXPECT_FALSE(got.info->page);
    EXPECT_EQ(got.kept, c.kept);
    EXPECT_EQ(got.kept_body, c.body);
  }

  Looked fake_zip = runtime_.block_on(looked(at("/fake.zip"), options()));
  EXPECT_EQ(fake_zip.error, Error(Error::GotWebPage{}));
  Looked bad = runtime_.block_on(looked(at("/badrange"), options()));
  ASSERT_TRUE(bad.error);
  EXPECT_TRUE(bad.error->is<Error::BadRange>()) << bad.error->text();
}

}  // namespace
}  // namespace jvr_engine::download
