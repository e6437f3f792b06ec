/*
 * Checks how a ranged request judges the server's answer and what the run learns from it, over
 * HTTP and FTP. make_ctx builds a Ctx with chosen prior knowledge, and ask sends one request under
 * the fixture's stop token and drains the answer into a Drained. The tests then compare three
 * things: the outcome, the state left in the Ctx (range knowledge, validators, resumability) and
 * the requests the server saw. HTTP table cases get a path of their own, so that requests_to finds
 * just the requests of that case.
 */
#include "download/transfer/ranged.hpp"

#include <gtest/gtest.h>

#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "download/cancellable.hpp"
#include "jvr_engine/download/client_with.hpp"
#include "jvr_engine/download/shared.hpp"
#include "jvr_engine/ftp/site.hpp"
#include "jvr_engine/planner/planner.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_test/child.hpp"
#include "jvr_test/http_server.hpp"
#include "jvr_test/peers.hpp"
#include "jvr_test/temp_dir.hpp"
#include "sizes.hpp"

namespace jvr_engine::download {
namespace {

using namespace std::chrono_literals;
using jvr_test::HttpRequest;
using jvr_test::HttpResponse;

// Ctx is told this length unless a test sets another, so it is what the total in a Content-Range
// is held against: "/5000" agrees, "/6000" does not.
constexpr std::uint64_t kFileSize = 5000;

// What a request came to: its error, or the bytes of its body and the length it announced.
struct Drained {
  // Set by the request itself, with the other fields left empty, or by a failed read, which keeps
  // the announced length and the bytes that came before the failure.
  std::optional<Error> error;
  std::string bytes;
  std::optional<std::uint64_t> len;
};

// Takes the outcome of a request by value and owns the body from then on. With read false it notes
// the length and drops the body without reading it or calling done.
asio::awaitable<Drained> drained(std::expected<Body, Error> got, bool read) {
  if (!got) co_return Drained{got.error(), {}, {}};
  Body body = std::move(*got);
  Drained out;
  out.len = body.len();
  if (!read) co_return out;
  for (;;) {
    auto piece = co_await body.chunk();
    if (!piece) {
      out.error = piece.error();
      // done is told whether the body was read to its end: false after a failed piece, true once
      // the empty piece that marks the end has come.
      co_await body.done(false);
      co_return out;
    }
    if (!*piece) break;
    out.bytes.append((*piece)->begin(), (*piece)->end());
  }
  co_await body.done(true);
  co_return out;
}

// The request under the run's stop, as the run's own tasks are.
asio::awaitable<Drained> asked(std::shared_ptr<Ctx> ctx, std::uint64_t from, std::uint64_t end,
                               bool read, std::stop_token stop) {
  // from is included and end is not, so 1000 and 2000 go out as "bytes=1000-1999".
  auto asking = request(ctx, ctx->target(), from, end);
  // The stop covers the request up to its answer. Draining runs outside it, so a later stop does
  // not cut off the reading of the body here.
  auto stoppable = until_stopped(std::move(stop), std::move(asking));
  auto got = co_await std::move(stoppable);
  auto draining = drained(std::move(got), read);
  co_return co_await std::move(draining);
}

// Whether the wake-up was given: it is kept for the next wait, so the wait ends at once.
asio::awaitable<bool> woken(std::shared_ptr<Ctx> ctx) {
  using namespace asio::experimental::awaitable_operators;
  // The timer bounds the wait: if the wake-up was never given, the race ends after ten seconds
  // with index 1 and the test fails instead of hanging.
  asio::steady_timer timer(co_await asio::this_coro::executor, 10s);
  auto raced = co_await (ctx->ranges_proven.wait() || timer.async_wait(asio::use_awaitable));
  co_return raced.index() == 0;
}

// What the run is to know before it asks. The tables fill it by position, so the order of the
// fields matters: in {kFileSize, {}, Ranges::Work, false, false, true} the last value is
// never_page.
struct Given {
  std::uint64_t size = kFileSize;
  state::Validators validators;
  Ranges ranges = Ranges::NotKnown;
  bool ranges_advertised = false;
  bool expects_page = false;
  bool never_page = false;
};

class Ranged : public ::testing::Test {
 protected:
  rt::Runtime runtime_{2};
  jvr_test::HttpServer server_;
  // GoogleTest makes a new fixture for each test, so a stop requested in one test does not reach
  // the next.
  std::stop_source run_;
  // Two different days, so that a Last-Modified can either match the known one or differ from it.
  std::string date_ = jvr_test::http_date(std::chrono::system_clock::now() - 24h);
  std::string other_date_ = jvr_test::http_date(std::chrono::system_clock::now() - 48h);

  Options options() const {
    Options o;
    o.auto_agent = false;
    o.connect_timeout = 5s;
    o.read_timeout = 5s;
    return o;
  }

  // Builds the Ctx without a run around it: the part file is a default one, and the planner gets
  // the same size as the Ctx, which must agree.
  std::shared_ptr<Ctx> make_ctx(const url::Url& address, const Given& setup, const Options& o) {
    auto shared = std::make_shared<Shared>(address);
    shared->set_planner(planner::Planner(setup.size, o.min_piece));
    auto client = runtime_.block_on(http_client(o, *url::Url::parse(server_.url("/"))));
    EXPECT_TRUE(client.has_value());
    Target target;
    target.url = address;
    auto ctx = std::make_shared<Ctx>(o, *client, PartFile(), shared, std::make_shared<AsGet>(),
                                     setup.size, std::move(target), setup.validators);
    // The constructor takes no range knowledge, so it is set here, before the first request can
    // read it.
    ctx->ranges.store(setup.ranges);
    ctx->ranges_advertised = setup.ranges_advertised;
    ctx->expects_page = setup.expects_page;
    ctx->never_page = setup.never_page;
    return ctx;
  }

  std::shared_ptr<Ctx> make_ctx(const std::string& path, const Given& setup = {}) {
    return make_ctx(*url::Url::parse(server_.url(path)), setup, options());
  }

  // Blocks until the answer is drained. Pass read as false where only the length or the request
  // sent matters.
  Drained ask(const std::shared_ptr<Ctx>& ctx, std::uint64_t from, std::uint64_t end,
              bool read = true) {
    return runtime_.block_on(asked(ctx, from, end, read, run_.get_token()));
  }

  std::vector<HttpRequest> requests_to(const std::string& path) const {
    std::vector<HttpRequest> out;
    for (const HttpRequest& r : server_.requests()) {
      if (r.path() == path) out.push_back(r);
    }
    return out;
  }

  static Resumable resumable(const std::shared_ptr<Ctx>& ctx) {
    return ctx->shared->snapshot().resumable;
  }
};

state::Validators tagged(std::string etag, std::string host, std::optional<std::string> date) {
  state::Validators v;
  v.etag = std::move(etag);
  v.etag_host = std::move(host);
  v.last_modified = std::move(date);
  return v;
}

// The content type is a neutral one, so the headers alone never make this answer look like a web
// page; a case that wants that sets its own type.
HttpResponse answer(int status, jvr_test::Body body) {
  HttpResponse r;
  r.status = status;
  r.headers.set("Content-Type", "application/octet-stream");
  r.body = std::move(body);
  return r;
}

// The header and the bytes are given separately, so the header can claim a range that was not
// asked for or cannot be read.
HttpResponse partial(std::string content_range, std::uint64_t from, std::uint64_t length) {
  HttpResponse r = answer(206, jvr_test::Body::pattern(kFileSize).slice(from, length));
  r.headers.set("Content-Range", std::move(content_range));
  return r;
}

// A partial answer that is turned down for its range still proves that the server serves ranges:
// the case that starts at 0 gives BadRange, yet leaves Ranges::Work, a resumable download and the
// wake-up. Only the unwanted web page leaves range knowledge untouched. An unknown total, "*", is
// accepted, since nothing contradicts the known length.
TEST_F(Ranged, PartialAnswersAreCheckedBeforeTheirBytesAreTaken) {
  struct Case {
    const char* name;
    HttpResponse response;
    bool html;
    bool expects_page;
    std::optional<Error> error;
  };
  const Case cases[] = {
      {"the asked part", partial("bytes 1000-1999/5000", 1000, 1000), false, false, std::nullopt},
      {"an unknown total", partial("bytes 1000-1999/*", 1000, 1000), false, false, std::nullopt},
      {"another start", partial("bytes 0-4999/5000", 0, kFileSize), false, false,
       Error(Error::BadRange{"asked 1000-1999, got 0.."})},
      {"another total", partial("bytes 1000-1999/6000", 1000, 1000), false, false,
       Error(Error::BadRange{"asked 1000-1999, got 1000.."})},
      {"an unreadable range", partial("bytes 1000-x/5000", 1000, 1000), false, false,
       Error(Error::BadRange{"bytes 1000-x/5000"})},
      {"a page instead of the file", partial("bytes 1000-1999/5000", 1000, 1000), true, false,
       Error(Error::GotWebPage{})},
      {"a page that was asked for", partial("bytes 1000-1999/5000", 1000, 1000), true, true,
       std::nullopt},
  };
  int i = 0;
  // Copied, not referenced, because the table is const and the response may get another content
  // type below.
  for (Case c : cases) {
    SCOPED_TRACE(c.name);
    if (c.html) c.response.headers.set("Content-Type", "text/html; charset=utf-8");
    const std::string path = "/partial" + std::to_string(i++);
    server_.on(path, c.response);
    Given setup;
    setup.expects_page = c.expects_page;
    auto ctx = make_ctx(path, setup);

    Drained got = ask(ctx, 1000, 2000);

    EXPECT_EQ(got.error, c.error);
    if (c.error == Error(Error::GotWebPage{})) {
      // Nothing of a page proves anything about ranges.
      EXPECT_EQ(ctx->ranges.load(), Ranges::NotKnown);
      continue;
    }
    EXPECT_EQ(ctx->ranges.load(), Ranges::Work);
    EXPECT_EQ(resumable(ctx), Resumable::Yes);
    EXPECT_TRUE(runtime_.block_on(woken(ctx)));
    if (!c.error) {
      // The length is that of the part, 2000 - 1000, not the file's 5000.
      EXPECT_EQ(got.len, std::optional<std::uint64_t>(1000));
      EXPECT_TRUE(got.bytes == jvr_test::pattern_bytes(1000, 1000));
    }
    auto sent = requests_to(path);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].headers.get("Range"), std::optional<std::string>("bytes=1000-1999"));
  }
}

// A 200 in answer to a range can mean several things, told apart by what was known before. With
// ranges unknown and no sign of the same file under another tag, the server is taken to have none:
// NoRanges and Refused. With ranges proven, the same file means they are unavailable for now, and
// a body of 6000 bytes instead of 5000 means the file changed. Proven ranges stay Work in each
// case.
TEST_F(Ranged, AWholeAnswerToARangeTellsWhatWentWrong) {
  struct Case {
    const char* name;
    Given setup;
    std::optional<std::string> etag;  // of the answer
    std::string last_modified;        // of the answer; empty: none
    jvr_test::Body body;
    std::optional<Error> error;
    Ranges ranges_after;
    // False where the tag itself spoiled the request. In the first case "node-a" was sent and
    // "node-b" came back with the same date and length, so the tag belongs to one node and is
    // dropped. In the fifth the tag was of another host and stays.
    bool etag_kept;
  };
  // Sent as application/octet-stream like the other bodies, so the header does not give it away.
  // The same bytes yield GotWebPage when never_page is set and FileChanged when it is not.
  const std::string html = "<!DOCTYPE html><html><head><title>Moved</title></head></html>";
  const Case cases[] = {
      {"each node its own tag",
       {kFileSize, tagged("\"node-a\"", "127.0.0.1", date_), Ranges::NotKnown},
       "\"node-b\"",
       date_,
       jvr_test::Body::pattern(kFileSize),
       Error(Error::RangesUnavailable{}),
       Ranges::NotKnown,
       false},
      {"advertised ranges and the same tag",
       {kFileSize, tagged("\"node-a\"", "127.0.0.1", date_), Ranges::Work, true},
       "\"node-a\"",
       date_,
       jvr_test::Body::pattern(kFileSize),
       Error(Error::RangesUnavailable{}),
       Ranges::Work,
       false},
      {"another tag and another date, ranges unknown",
       {kFileSize, tagged("\"node-a\"", "127.0.0.1", date_), Ranges::NotKnown},
       "\"node-b\"",
       other_date_,
       jvr_test::Body::pattern(kFileSize),
       Error(Error::NoRanges{}),
       Ranges::Refused,
       true},
      {"ranges unknown",
       {kFileSize, {}, Ranges::NotKnown},
       std::nullopt,
       "",
       jvr_test::Body::pattern(kFileSize),
       Error(Error::NoRanges{}),
       Ranges::Refused,
       true},
      {"ranges proven, the same file",
       {kFileSize, tagged("\"node-a\"", "other.example", date_), Ranges::Work},
       std::nullopt,
       date_,
       jvr_test::Body::pattern(kFileSize),
       Error(Error::RangesUnavailable{}),
       Ranges::Work,
       true},
      {"ranges proven, another file",
       {kFileSize, tagged("\"node-a\"", "127.0.0.1", date_), Ranges::Work},
       "\"node-b\"",
       date_,
       jvr_test::Body::pattern(kFileSize + 1000),
       Error(Error::FileChanged{}),
       Ranges::Work,
       true},
      {"ranges proven, a page where a page cannot be",
       {kFileSize, {}, Ranges::Work, false, false, true},
       std::nullopt,
       "",
       html,
       Error(Error::GotWebPage{}),
       Ranges::Work,
       true},
      {"ranges proven, a page-like answer while pages are possible",
       {kFileSize, {}, Ranges::Work},
       std::nullopt,
       "",
       html,
       Error(Error::FileChanged{}),
       Ranges::Work,
       true},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpResponse response = answer(200, c.body);
    if (c.etag) response.headers.set("ETag", *c.etag);
    if (!c.last_modified.empty()) response.headers.set("Last-Modified", c.last_modified);
    const std::string path = "/whole" + std::to_string(i++);
    server_.on(path, response);
    auto ctx = make_ctx(path, c.setup);

    Drained got = ask(ctx, 1000, 2000);

    EXPECT_EQ(got.error, c.error);
    EXPECT_EQ(ctx->ranges.load(), c.ranges_after);
    if (c.ranges_after == Ranges::Refused) {
      EXPECT_EQ(resumable(ctx), Resumable::No);
    }
    const state::Validators after = ctx->validators();
    // A case without a tag in its setup has none to keep, whatever etag_kept says. The next check
    // demands that tag and host go together, since a tag without its host could not be matched to
    // a server.
    EXPECT_EQ(after.etag.has_value(), c.etag_kept && c.setup.validators.etag.has_value());
    EXPECT_EQ(after.etag_host.has_value(), after.etag.has_value());
    EXPECT_EQ(after.last_modified, c.setup.validators.last_modified);
  }
}

// Follows one Ctx through two equal requests. The first sends "node-a", the server holds "node-b"
// and so answers with the whole file, and the tag is dropped. The second falls back to the date,
// which matches, and gets its part. Both must use the same Ctx, because the dropped tag is
// remembered there.
TEST_F(Ranged, AfterANodesOwnTagIsDroppedTheDateAsksForTheRange) {
  jvr_test::FileResource file;
  file.body = jvr_test::Body::pattern(kFileSize);
  file.etag = "\"node-b\"";
  file.last_modified = date_;
  server_.on_file("/cdn", file);
  Given setup;
  setup.validators = tagged("\"node-a\"", "127.0.0.1", date_);
  auto ctx = make_ctx("/cdn", setup);

  Drained first = ask(ctx, 1000, 2000);
  Drained second = ask(ctx, 1000, 2000);

  EXPECT_EQ(first.error, Error(Error::RangesUnavailable{}));
  EXPECT_EQ(second.error, std::nullopt);
  EXPECT_TRUE(second.bytes == jvr_test::pattern_bytes(1000, 1000));
  EXPECT_EQ(ctx->ranges.load(), Ranges::Work);
  auto sent = requests_to("/cdn");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].headers.get("If-Range"), std::optional<std::string>("\"node-a\""));
  EXPECT_EQ(sent[1].headers.get("If-Range"), std::optional<std::string>(date_));
}

// An error status says nothing about ranges, not even 416, so the knowledge stays NotKnown. A
// Retry-After of "2" becomes 2000 ms; without the header a throttled answer carries no wait.
TEST_F(Ranged, OtherAnswersBecomeTheirErrors) {
  struct Case {
    const char* name;
    int status;
    std::optional<std::string> retry_after;
    Error error;
  };
  const Case cases[] = {
      {"busy with a stated wait", 503, "2",
       Error(Error::Throttled{503, std::chrono::milliseconds(2000)})},
      {"too many requests", 429, std::nullopt, Error(Error::Throttled{429, std::nullopt})},
      {"gone", 404, std::nullopt, Error(Error::Status{404})},
      {"range refused", 416, std::nullopt, Error(Error::Status{416})},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpResponse response = HttpResponse::text(c.status, "no");
    if (c.retry_after) response.headers.set("Retry-After", *c.retry_after);
    const std::string path = "/status" + std::to_string(i++);
    server_.on(path, response);
    auto ctx = make_ctx(path);

    Drained got = ask(ctx, 1000, 2000);

    EXPECT_EQ(got.error, c.error);
    EXPECT_EQ(ctx->ranges.load(), Ranges::NotKnown);
  }
}

TEST_F(Ranged, TheBrowserLikeRequesterAsksInsteadOfTheClient) {
  // A good answer stands ready, so if the client asked after all, the test would see no error and
  // one request instead of BotCheck and none.
  server_.on("/file", partial("bytes 1000-1999/5000", 1000, 1000));
  auto ctx = make_ctx("/file");
  auto browser = browserlike::Browser::create(ctx->target().url, {});
  ASSERT_TRUE(browser.has_value());
  ctx->browser = *browser;

  Drained got = ask(ctx, 1000, 2000);

  EXPECT_EQ(got.error, Error(Error::BotCheck{}));
  EXPECT_EQ(server_.request_count(), 0u);
}

// Each request asks for everything up to 25 MiB and the cap cuts it to 10 MiB: from 0 the range
// ends at 10485759, from 10 MiB at 20971519. From 20 MiB only 5 MiB are left, so there the file's
// end decides.
TEST_F(Ranged, NoRequestAsksForMoreThanTheCap) {
  jvr_test::FileResource file;
  file.body = jvr_test::Body::pattern(25 * kMiB);
  server_.on_file("/big", file);
  Options o = options();
  o.byte_cap = 10 * kMiB;
  Given setup;
  setup.size = 25 * kMiB;
  auto ctx = make_ctx(*url::Url::parse(server_.url("/big")), setup, o);

  std::vector<std::optional<std::uint64_t>> lens;
  // Each start is where the capped request before it ended, as when a piece is fetched in several
  // requests.
  for (std::uint64_t from : {0 * kMiB, 10 * kMiB, 20 * kMiB}) {
    Drained got = ask(ctx, from, 25 * kMiB, false);
    EXPECT_EQ(got.error, std::nullopt);
    lens.push_back(got.len);
  }

  const std::vector<std::optional<std::uint64_t>> want = {10 * kMiB, 10 * kMiB, 5 * kMiB};
  EXPECT_EQ(lens, want);
  auto sent = requests_to("/big");
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].headers.get("Range"), std::optional<std::string>("bytes=0-10485759"));
  EXPECT_EQ(sent[1].headers.get("Range"), std::optional<std::string>("bytes=10485760-20971519"));
  EXPECT_EQ(sent[2].headers.get("Range"), std::optional<std::string>("bytes=20971520-26214399"));
}

// The tag is preferred on its own host, the date is next, and with neither usable the header is
// left out. A date holding a line break cannot go into a header; the range is still asked for,
// just without a condition.
TEST_F(Ranged, IfRangeCarriesTheValidatorOfTheAskedHost) {
  struct Case {
    const char* name;
    state::Validators validators;
    std::optional<std::string> if_range;
  };
  const Case cases[] = {
      {"the tag where it was issued", tagged("\"v1\"", "127.0.0.1", date_), "\"v1\""},
      {"the date elsewhere", tagged("\"v1\"", "mirror.example", date_), date_},
      {"no validator", {}, std::nullopt},
      {"a value no header can hold", tagged("\"v1\"", "mirror.example", date_ + "\r\nX-Bad: 1"),
       std::nullopt},
  };
  jvr_test::FileResource file;
  file.body = jvr_test::Body::pattern(kFileSize);
  // The server holds the same tag and date as the cases, so whichever validator is sent matches
  // and the part is served.
  file.etag = "\"v1\"";
  file.last_modified = date_;
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = "/validated" + std::to_string(i++);
    server_.on_file(path, file);
    Given setup;
    setup.validators = c.validators;
    auto ctx = make_ctx(path, setup);

    Drained got = ask(ctx, 1000, 2000, false);

    EXPECT_EQ(got.error, std::nullopt);
    auto sent = requests_to(path);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].headers.get("If-Range"), c.if_range);
    EXPECT_EQ(sent[0].headers.get("Range"), std::optional<std::string>("bytes=1000-1999"));
  }
}

TEST_F(Ranged, TheServerRecordKeepsTheFirstAnswer) {
  jvr_test::FileResource file;
  file.body = jvr_test::Body::pattern(kFileSize);
  server_.on_file("/file", file);

  auto fresh = make_ctx("/file");
  EXPECT_EQ(ask(fresh, 1000, 2000, false).error, std::nullopt);
  const server::Seen seen = fresh->shared->server_record().seen();
  EXPECT_TRUE(seen.answered);
  EXPECT_EQ(seen.address, net::IpAddr::parse("127.0.0.1"));

  auto known = make_ctx("/file");
  known->shared->server_record().update([](server::Seen& s) {
    s.answered = true;
    s.address = net::IpAddr::parse("10.1.2.3");
  });
  EXPECT_EQ(ask(known, 1000, 2000, false).error, std::nullopt);
  EXPECT_EQ(known->shared->server_record().seen().address, net::IpAddr::parse("10.1.2.3"));
}

TEST_F(Ranged, ASendGivesWayToCancellation) {
  HttpResponse slow = answer(206, jvr_test::Body::pattern(1000));
  // Far longer than the read timeout of 5 s, so the answer cannot come first. The stop has to
  // arrive within those 5 s, or the request would end with another error than Cancelled.
  slow.delivery.delay = 30s;
  server_.on("/slow", slow);
  auto ctx = make_ctx("/slow");
  // Waiting for the request to reach the server makes sure that the stop hits a send under way and
  // not one that has yet to start. The jthread joins at the end of the test, while the fixture it
  // uses still exists.
  std::jthread canceller([this] {
    server_.wait_for_requests(1, 60s);
    run_.request_stop();
  });

  Drained got = ask(ctx, 1000, 2000);

  EXPECT_EQ(got.error, Error(Error::Cancelled{}));
}

// FTP learns about ranges from the REST command, which is needed only for an offset above 0. A
// refusal turns even Ranges::Work into Refused, unlike a whole answer over HTTP, which leaves
// proven ranges alone. An open from 0 succeeds on the same server and teaches nothing, so NotKnown
// stays.
TEST_F(Ranged, FtpOpensPastTheStartTeachWhetherRangesWork) {
  if (!jvr_test::PyFtp::installed()) GTEST_SKIP() << "pyftpdlib is not installed";
  constexpr std::uint64_t kFtpSize = 100'000;
  jvr_test::TempDir dir;
  jvr_test::write_file(dir / "file.bin", jvr_test::pattern_bytes(0, kFtpSize));
  using Rest = jvr_test::PyFtp::Rest;

  struct Case {
    const char* name;
    Rest rest;
    Ranges ranges_before;
    std::uint64_t from;
    std::optional<std::uint32_t> reply;  // the FTP reply the open fails with
    std::optional<Error> error;
    Ranges ranges_after;
  };
  const Case cases[] = {
      {"REST refused while unknown", Rest::Refused, Ranges::NotKnown, 1000, std::nullopt,
       Error(Error::NoRanges{}), Ranges::Refused},
      // FEAT's REST STREAM promised ranges; the refusal outweighs it.
      {"REST refused though announced", Rest::Refused, Ranges::Work, 1000, std::nullopt,
       Error(Error::NoRanges{}), Ranges::Refused},
      {"from the start without REST", Rest::Refused, Ranges::NotKnown, 0, std::nullopt,
       std::nullopt, Ranges::NotKnown},
      {"an offset the server takes", Rest::Served, Ranges::NotKnown, 1000, std::nullopt,
       std::nullopt, Ranges::Work},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a server of its own, since the handling of REST is chosen when it is
    // created.
    jvr_test::PyFtp server(dir.path(), c.rest);
    ASSERT_TRUE(server.ready());
    const url::Url address = *url::Url::parse(server.url("file.bin"));
    Options o = options();
    Given setup;
    setup.size = kFtpSize;
    setup.ranges = c.ranges_before;
    auto ctx = make_ctx(address, setup, o);
    auto site = ftp::Site::make(address, {}, o.ftp());
    ASSERT_TRUE(site.has_value());
    // Has to be set before ask, as this is what sends the request through FTP.
    ctx->ftp = *site;

    Drained got = ask(ctx, c.from, kFtpSize);

    if (c.reply) {
      ASSERT_TRUE(got.error.has_value());
      const auto* reply = got.error->get_if<Error::FtpReply>();
      ASSERT_NE(reply, nullptr) << got.error->text();
      EXPECT_EQ(reply->code, *c.reply);
    } else {
      EXPECT_EQ(got.error, c.error);
    }
    if (!got.error) {
      // An open reads on to the file's end: from 1000 that makes 100000 - 1000 = 99000 bytes.
      EXPECT_EQ(got.len, std::optional<std::uint64_t>(kFtpSize - c.from));
      EXPECT_TRUE(got.bytes == jvr_test::pattern_bytes(c.from, kFtpSize - c.from));
    }
    EXPECT_EQ(ctx->ranges.load(), c.ranges_after);
  }
}

}  // namespace
}  // namespace jvr_engine::download
