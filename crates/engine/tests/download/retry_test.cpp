#include "download/retry.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

namespace jvr_engine::download {
namespace {

using namespace std::chrono_literals;

std::string name(Retry r) {
  switch (r) {
    case Retry::Again:
      return "again";
    case Retry::AtOnce:
      return "at once";
    case Retry::Fatal:
      return "fatal";
    case Retry::Fail:
      return "fail";
    case Retry::GiveUp:
      return "give up";
    case Retry::Limited:
      return "limited";
    case Retry::Refresh:
      return "refresh";
  }
  return "?";
}

const Error kBroken = Error::Status{500};
const Error kGone = Error::Status{404};
const Error kForbidden = Error::Status{403};
const Error kLost = Error::Net{NetKind::Lost, "reset"};
const Error kRefusedConnect = Error::Net{NetKind::Connect, "refused"};
const Error kSlow = Error::SlowConnection{};
const Error kDiskFull = Error::DiskFull{};
const Error kExpired = Error::LinkExpired{};
const Error kMissingFtp = Error::FtpReply{550, "no such file"};
const Error kFtpLocalError = Error::FtpReply{451, "local error"};

TEST(Retry, FirstContactRetriesTransientErrorsWhileAttemptsLast) {
  struct Case {
    const char* what;
    Error error;
    std::uint32_t attempts;
    Retry expected;
  };
  const Case cases[] = {
      {"a broken server, first failure", kBroken, 1, Retry::Again},
      {"a broken server, the last retry", kBroken, 5, Retry::Again},
      {"a broken server, out of retries", kBroken, 6, Retry::Fail},
      {"a lost connection", kLost, 2, Retry::Again},
      {"throttled", Error::Throttled{503, 10s}, 1, Retry::Again},
      // Not transient: the first contact never asks again.
      {"a missing file", kGone, 1, Retry::Fail},
      {"forbidden", kForbidden, 1, Retry::Fail},
      {"a full disk", kDiskFull, 1, Retry::Fail},
      {"cancelled", Error::Cancelled{}, 1, Retry::Fail},
  };
  const Options options;  // five retries
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Failure failure{.first = true, .attempts = c.attempts};
    EXPECT_EQ(name(decide(c.error, failure, options)), name(c.expected));
    EXPECT_FALSE(asks_host_limits(c.error, failure));
  }
}

TEST(Retry, AConnectionRetriesWhatIsNotFatalAndRefreshesADeadAddress) {
  struct Case {
    const char* what;
    Error error;
    std::uint32_t attempts;
    std::uint32_t others;
    Retry expected;
  };
  const Case cases[] = {
      {"a broken server", kBroken, 1, 0, Retry::Again},
      {"a broken server, out of retries", kBroken, 6, 2, Retry::GiveUp},
      {"a slow connection counts no attempt", kSlow, 99, 0, Retry::AtOnce},
      {"a full disk ends the run", kDiskFull, 1, 3, Retry::Fatal},
      {"cancelled", Error::Cancelled{}, 1, 0, Retry::Fatal},
      {"an expired link", kExpired, 1, 1, Retry::Fail},
      {"a missing file: ask the original address", kGone, 1, 0, Retry::Refresh},
      {"refresh comes before the attempt count", kGone, 9, 0, Retry::Refresh},
      {"a missing FTP file: ask the original address", kMissingFtp, 1, 0, Retry::Refresh},
      {"an FTP server's local error", kFtpLocalError, 2, 1, Retry::Again},
      // A lost connection says nothing about the address.
      {"lost while others run", kLost, 1, 2, Retry::Again},
      {"lost, out of retries", kLost, 6, 0, Retry::GiveUp},
      // Retrying a non-transient error on a later connection: the first one proved the file.
      {"forbidden, no limit learned", kForbidden, 1, 2, Retry::Refresh},
  };
  const Options options;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Failure failure{.attempts = c.attempts, .others = c.others};
    EXPECT_EQ(name(decide(c.error, failure, options)), name(c.expected));
  }
}

TEST(Retry, ARefusalWhileOthersRunAsksTheHostLimits) {
  struct Case {
    const char* what;
    Error error;
    std::uint32_t others;
    bool asks;
  };
  const Case cases[] = {
      {"forbidden beside others", kForbidden, 2, true},
      {"cannot connect beside others", kRefusedConnect, 1, true},
      {"throttled beside others", Error::Throttled{503, std::nullopt}, 1, true},
      {"too many FTP users", Error::FtpReply{421, "too many"}, 1, true},
      {"FTP login refused", Error::FtpReply{530, "no"}, 1, true},
      {"forbidden alone", kForbidden, 0, false},
      {"a broken server is no refusal", kBroken, 3, false},
      {"a lost connection is no refusal", kLost, 3, false},
      {"a missing FTP file is no refusal", kMissingFtp, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(asks_host_limits(c.error, Failure{.others = c.others}), c.asks);
  }
}

TEST(Retry, TheHostLimitIsLearnedOnTheSecondRefusalAtThatCount) {
  struct Case {
    const char* what;
    hosts::Refused refused;
    std::uint32_t others;
    Retry expected;
  };
  const Case cases[] = {
      {"second refusal at two", {2, 2}, 2, Retry::Limited},
      {"second refusal, more running than the limit", {2, 2}, 3, Retry::Limited},
      {"first refusal: the usual path", {2, 1}, 2, Retry::Refresh},
      {"the limit is above what runs", {4, 2}, 2, Retry::Refresh},
  };
  const Options options;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Failure failure{.others = c.others, .refused = c.refused};
    EXPECT_EQ(name(decide(kForbidden, failure, options)), name(c.expected));
  }
}

}  // namespace
}  // namespace jvr_engine::download
