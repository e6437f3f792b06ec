/*
 * Checks how header values are read as text and how a Retry-After value becomes a wait. Most cases
 * pass in a fixed present instant, so waits up to a date are exact and do not depend on when the
 * test runs.
 */
#include "jvr_engine/http/answer_headers.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "jvr_engine/http/headers.hpp"

namespace jvr_engine::http {
namespace {

using namespace std::chrono_literals;

// Lookup ignores case and takes the first of two equal names. header_text also returns what
// header_str refuses: the lone byte E9 is not valid UTF-8 and is read as Latin-1, giving C3 A9,
// while a value that already is UTF-8 stays unchanged.
TEST(HeaderStr, OnlyPlainTextValues) {
  const http::Headers headers = {
      {"X-Plain", "a b\tc ~"},   {"x-plain", "second"},  {"X-Latin", "caf\xE9"},
      {"X-Utf8", "caf\xC3\xA9"}, {"X-Control", "a\x01"}, {"X-Empty", ""},
  };
  struct Case {
    std::string name;
    std::optional<std::string> str;
    std::optional<std::string> text;
  } cases[] = {
      {"X-PLAIN", "a b\tc ~", "a b\tc ~"},
      {"X-Latin", std::nullopt, "caf\xC3\xA9"},
      {"X-Utf8", std::nullopt, "caf\xC3\xA9"},
      {"X-Control", std::nullopt, "a\x01"},
      {"X-Empty", "", ""},
      {"X-Missing", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto str = header_str(headers, c.name);
    EXPECT_EQ(str ? std::optional<std::string>(*str) : std::nullopt, c.str);
    EXPECT_EQ(header_text(headers, c.name), c.text);
  }
}

// 18446744073709551615 is the largest unsigned 64-bit number; it parses, but does not fit in
// milliseconds and is held at their maximum, while one more no longer parses. A past date means no
// wait, and a weekday that contradicts its date makes the value invalid.
TEST(RetryAfter, SecondsOrAnHttpDate) {
  // Sun, 06 Nov 1994 08:49:37 GMT.
  const std::chrono::system_clock::time_point now = std::chrono::sys_seconds(784111777s);
  struct Case {
    std::optional<std::string> value;
    std::optional<std::chrono::milliseconds> wait;
  } cases[] = {
      {"120", 120s},
      {" +7 ", 7s},
      {"0", 0s},
      {"-1", std::nullopt},
      {"++7", std::nullopt},
      {"1.5", std::nullopt},
      {"12 s", std::nullopt},
      {"", std::nullopt},
      {"soon", std::nullopt},
      {"18446744073709551615", std::chrono::milliseconds::max()},
      {"18446744073709551616", std::nullopt},
      {"Sun, 06 Nov 1994 09:49:37 GMT", 3600s},
      {"Sunday, 06-Nov-94 08:50:37 GMT", 60s},
      {"Sun Nov  6 08:49:47 1994", 10s},
      {"Sun, 06 Nov 1994 08:49:37 GMT", 0s},
      {"Sat, 05 Nov 1994 08:49:37 GMT", 0s},
      {"Mon, 06 Nov 1994 09:49:37 GMT", std::nullopt},
      // Past what the system clock's nanoseconds hold.
      {"Fri, 31 Dec 9999 23:59:59 GMT", std::chrono::seconds(253402300799 - 784111777)},
      {"Wed, 10 Oct 8249 07:28:00 GMT", std::chrono::seconds(198170522880 - 784111777)},
      {"120\xC3\xA9", std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.value_or("(none)"));
    http::Headers headers = {{"Content-Type", "text/html"}};
    // Without a value the header is not added at all, which differs from the empty value tested
    // above.
    if (c.value) headers.append("retry-after", *c.value);
    EXPECT_EQ(retry_after(headers, now), c.wait);
  }
}

TEST(RetryAfter, MeasuresDatesFromNowWithSubSecondPrecision) {
  const auto now =
      std::chrono::system_clock::time_point(std::chrono::sys_seconds(784111777s)) + 250ms;
  // The date is 2 s after the whole second and now is 250 ms past it, which leaves 1750 ms.
  EXPECT_EQ(retry_after({{"Retry-After", "Sun, 06 Nov 1994 08:49:39 GMT"}}, now), 1750ms);
  // The form without an explicit instant reads the system clock: a date far back is zero.
  EXPECT_EQ(retry_after({{"Retry-After", "Sun, 06 Nov 1994 08:49:39 GMT"}}), 0ms);
  EXPECT_EQ(retry_after({{"Retry-After", "30"}}), 30s);
}

}  // namespace
}  // namespace jvr_engine::http
