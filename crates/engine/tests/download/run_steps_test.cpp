// The small decisions of the runs that whole scenarios cannot pin down: when a probe's answer
// is still fresh, the takeover threshold, the first contact's retries and the date text.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "download/run/first_answer.hpp"
#include "download/run/run_steps.hpp"
#include "download/run/runs.hpp"
#include "http/http_date.hpp"
#include "jvr_engine/rt/runtime.hpp"

namespace jvr_engine::download {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

KeptAnswer kept_of(const std::string& address, Clock::time_point at, const char* type) {
  http::Head head;
  head.status = 200;
  head.headers.set("Content-Type", type);
  return KeptAnswer{url::Url::parse(address).value(),
                    DownloadClient(nullptr, nullptr, nullptr),
                    server::ServerSeen(),
                    std::make_shared<AsGet>(),
                    nullptr,
                    std::move(head),
                    Body(Body::BrowserAnswer{}),
                    {},
                    0ns,
                    at,
                    std::nullopt};
}

TEST(RunSteps, KeptAnswerIsUsedOnlyFreshAndForTheSameAddress) {
  const auto now = Clock::now();
  struct Case {
    const char* name;
    const char* kept_address;
    std::chrono::milliseconds age;
    const char* type;
    bool expects_file;
    bool used;
  };
  const Case cases[] = {
      {"899 s old", "http://a.example/File.zip", 899'999ms, "application/zip", true, true},
      {"900 s old", "http://a.example/File.zip", 900s, "application/zip", true, false},
      {"path differs in case", "http://a.example/file.zip", 1s, "application/zip", true, false},
      {"a page where a file is expected", "http://a.example/File.zip", 1s, "text/html", true,
       false},
      {"a page nobody minds", "http://a.example/File.zip", 1s, "text/html", false, true},
  };
  Request request;
  request.url = url::Url::parse("http://a.example/File.zip").value();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const KeptAnswer kept = kept_of(c.kept_address, now - c.age, c.type);
    EXPECT_EQ(kept_usable(kept, request, c.expects_file, now), c.used);
  }
}

TEST(RunSteps, TakeoverIsTwiceTheFirstAnswerAtLeast20Ms) {
  EXPECT_EQ(takeover_after(3ms), Clock::duration(20ms));
  EXPECT_EQ(takeover_after(50ms), Clock::duration(100ms));
}

TEST(RunSteps, FtpDatesAreWrittenAsHttpDates) {
  const auto time = http::parse_http_date("Sun, 06 Nov 1994 08:49:37 GMT").value();
  EXPECT_EQ(http::http_date_text(time), "Sun, 06 Nov 1994 08:49:37 GMT");
  const auto later = std::chrono::sys_days(std::chrono::year(2024) / 2 / 29) + 23h + 5min + 9s;
  EXPECT_EQ(http::http_date_text(later), "Thu, 29 Feb 2024 23:05:09 GMT");
}

struct Attempts {
  std::vector<Clock::time_point> at;
};

asio::awaitable<std::expected<Tried<int>, Error>> try_failing(Options options,
                                                              std::shared_ptr<Shared> shared,
                                                              std::shared_ptr<Attempts> attempts,
                                                              Error error) {
  std::function<asio::awaitable<std::expected<int, Error>>()> attempt =
      [attempts, error]() -> asio::awaitable<std::expected<int, Error>> {
    attempts->at.push_back(Clock::now());
    co_return std::unexpected(error);
  };
  auto trying = first_try<int>(options, *shared, std::move(attempt));
  co_return co_await std::move(trying);
}

TEST(RunSteps, FirstContactRetriesTransientFailuresOnly) {
  rt::Runtime runtime{2};
  const Error lost(Error::Net{NetKind::Lost, "reset"});
  const Error refused(Error::FtpReply{530, "Login incorrect."});
  struct Case {
    const char* name;
    std::uint32_t retries;
    Error error;
    std::size_t attempts;
  };
  const Case cases[] = {
      {"no retries", 0, lost, 1},
      {"the default five", 5, lost, 6},
      {"a refusal is final", 5, refused, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Options options;
    options.retries = c.retries;
    options.retry_base = 1ms;
    auto shared = std::make_shared<Shared>(url::Url::parse("ftp://a.example/f").value());
    auto attempts = std::make_shared<Attempts>();
    auto result = runtime.block_on(try_failing(options, shared, attempts, c.error));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), c.error);
    EXPECT_EQ(attempts->at.size(), c.attempts);
    const Snapshot snapshot = shared->snapshot();
    EXPECT_EQ(snapshot.events.size(), c.attempts - 1);
    if (c.attempts > 1) {
      EXPECT_EQ(snapshot.events.front().text, "Connection 1: " + c.error.text() + "; retrying");
      ASSERT_FALSE(snapshot.conns.empty());
      EXPECT_TRUE(snapshot.conns.front().status.is<ConnStatus::Retrying>());
    }
  }
}

}  // namespace
}  // namespace jvr_engine::download
