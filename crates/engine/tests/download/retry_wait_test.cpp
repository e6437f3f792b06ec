#include "download/retry_wait.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace jvr_engine::download {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

TEST(RetryWait, BacksOffFromTheSecondAttemptUpToThirtySeconds) {
  struct Case {
    milliseconds base;
    std::uint32_t attempt;
    std::optional<milliseconds> wait;
  };
  const std::vector<Case> cases = {
      {1s, 0, std::nullopt}, {1s, 1, std::nullopt},
      {1s, 2, 1s},           {1s, 3, 2s},
      {1s, 4, 4s},           {1s, 5, 8s},
      {1s, 6, 16s},          {1s, 7, 30s},
      {1s, 12, 30s},         {1s, std::numeric_limits<std::uint32_t>::max(), 30s},
      {5s, 4, 20s},          {5s, 5, 30s},
      {10ms, 12, 10240ms},   {10ms, 13, 10240ms},  // the doubling stops after ten steps
      {24h, 2, 30s},         {0ms, 5, 0ms},
  };
  const Error error = Error::Status{500};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.base.count()) + " ms, attempt " + std::to_string(c.attempt));
    Options options;
    options.retry_base = c.base;
    EXPECT_EQ(retry_wait(options, c.attempt, error), c.wait);
  }
}

TEST(RetryWait, HonoursTheServersWaitUpToFiveMinutes) {
  struct Case {
    std::optional<milliseconds> asked;
    std::uint32_t attempt;
    std::optional<milliseconds> wait;
  };
  const std::vector<Case> cases = {
      {10s, 1, 10s},
      {10s, 7, 10s},
      {0s, 1, 0s},
      {900s, 1, 300s},
      {std::nullopt, 1, std::nullopt},
      {std::nullopt, 3, 2s},
  };
  const Options options;
  for (const auto& c : cases) {
    SCOPED_TRACE("attempt " + std::to_string(c.attempt));
    EXPECT_EQ(retry_wait(options, c.attempt, Error::Throttled{503, c.asked}), c.wait);
  }
}

}  // namespace
}  // namespace jvr_engine::download
