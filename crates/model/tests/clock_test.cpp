/*
 * Tests the conversion of wall times to UTC, the clock that answers from values computed on its
 * own thread, and the watch for a changed time zone. The clock tests mostly run on FakeWorld,
 * whose time and offset the test sets, while the others use real zones through Zone. An answer may
 * not be there at the first ask, so tests repeat the question through eventually until the thread
 * has caught up.
 */
#include "skerrydownloadmanager/clock/clock.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <future>
#include <limits>
#include <optional>
#include <string>
#include <thread>

#include "jvr_test/zone.hpp"

namespace {

namespace clock = skerrydownloadmanager::clock;
namespace wake = skerrydownloadmanager::wake;
using namespace std::chrono;

// A wall time carries no zone; the same numbers passed to utc name a fixed instant.
local_seconds wall(int y, unsigned mo, unsigned d, int h, int mi) {
  return local_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi};
}
sys_seconds utc(int y, unsigned mo, unsigned d, int h, int mi) {
  return sys_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi};
}

using jvr_test::Zone;

// `done` is called about once a millisecond for up to 30 seconds, so it may be a question that
// itself sets the work going, as exact_utc does.
template <class F>
bool eventually(F done) {
  const auto give_up = steady_clock::now() + 30s;
  while (!done()) {
    if (steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

TEST(WakeToUtc, FollowsTheZoneRules) {
  struct Case {
    const char* tz;
    local_seconds at;
    std::optional<sys_seconds> want;
    const char* why;
  };
  // A time inside a gap is moved on by an hour, whatever the gap's size. On Lord Howe 02:15
  // becomes 03:15 at +11:00, which is 16:15 UTC the day before, although the gap is half an hour.
  // A time that occurs twice takes the earlier instant: 01:30 in New York at -4:00 is 05:30 UTC.
  const Case cases[] = {
      {"America/New_York", wall(2024, 1, 15, 12, 0), utc(2024, 1, 15, 17, 0), "winter"},
      {"America/New_York", wall(2024, 7, 1, 12, 0), utc(2024, 7, 1, 16, 0), "summer"},
      {"America/New_York", wall(2024, 3, 10, 2, 30), utc(2024, 3, 10, 7, 30), "gap: an hour on"},
      {"America/New_York", wall(2024, 3, 10, 2, 0), utc(2024, 3, 10, 7, 0), "gap's first minute"},
      {"America/New_York", wall(2024, 3, 10, 3, 0), utc(2024, 3, 10, 7, 0), "just after gap"},
      {"America/New_York", wall(2024, 11, 3, 1, 30), utc(2024, 11, 3, 5, 30), "twice: earlier"},
      {"America/New_York", wall(2024, 11, 3, 2, 0), utc(2024, 11, 3, 7, 0), "after the repeat"},
      {"Europe/Berlin", wall(2024, 3, 31, 2, 30), utc(2024, 3, 31, 1, 30), "gap"},
      {"Europe/Berlin", wall(2024, 10, 27, 2, 30), utc(2024, 10, 27, 0, 30), "twice: earlier"},
      // 03:30 local, the instant an hour on; then the first of the two 02:30s.
      {"Europe/Berlin", wall(2025, 3, 30, 2, 30), utc(2025, 3, 30, 1, 30), "2025 gap"},
      {"Europe/Berlin", wall(2025, 10, 26, 2, 30), utc(2025, 10, 26, 0, 30), "2025 twice"},
      {"Australia/Lord_Howe", wall(2024, 10, 6, 2, 15), utc(2024, 10, 5, 16, 15),
       "half-hour gap: an hour on"},
      {"UTC", wall(2024, 2, 29, 23, 59), utc(2024, 2, 29, 23, 59), "no zone rules"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tz) + ": " + c.why);
    Zone zone(c.tz);
    EXPECT_EQ(wake::to_utc(c.at), c.want);
  }
}

TEST(LocalAt, UsesTheOffsetOfTheInstantGiven) {
  Zone zone("America/New_York");
  struct Case {
    std::int64_t unix_seconds;
    std::optional<std::int32_t> offset;
    unsigned hour;
  };
  // The first two instants both read as 12 o'clock, but with the winter and the summer offset. The
  // extremes of int64 have no local time and give none instead of overflowing.
  const Case cases[] = {
      {utc(2024, 1, 15, 17, 0).time_since_epoch().count(), -5 * 3600, 12},
      {utc(2024, 7, 1, 16, 0).time_since_epoch().count(), -4 * 3600, 12},
      {std::numeric_limits<std::int64_t>::max(), std::nullopt, 0},
      {std::numeric_limits<std::int64_t>::min(), std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unix_seconds);
    const auto at = clock::local_at(c.unix_seconds);
    ASSERT_EQ(at.has_value(), c.offset.has_value());
    if (!at) continue;
    EXPECT_EQ(at->offset_seconds, *c.offset);
    EXPECT_EQ(at->hour(), c.hour);
  }
}

// A clock over a time and an offset the test sets.
struct FakeWorld {
  // The members are atomic because the clock's thread reads them while the test changes them. The
  // start is 06:01 UTC, so at -5 hours the local time is 01:01.
  std::atomic<std::int64_t> now_ms{utc(2024, 3, 10, 6, 1).time_since_epoch().count() * 1000};
  std::atomic<std::int32_t> offset{-5 * 3600};
  std::atomic<int> conversions{0};

  // The functions hold a pointer to this object, so it has to outlive the clock. The tests declare
  // it first, which destroys it last.
  clock::Sources sources() {
    return {
        .offset = [this](sys_seconds) { return offset.load(); },
        .to_utc =
            [this](local_seconds at) {
              ++conversions;
              // The wall time is passed off as UTC without the offset; the tests need a
              // predictable answer and the count, not a real conversion.
              return std::optional<sys_seconds>(sys_seconds{at.time_since_epoch()});
            },
        .now = [this] { return sys_time<milliseconds>{milliseconds{now_ms.load()}}; },
    };
  }
};

TEST(Clock, ShowsUtcUntilTheThreadHasRunOnce) {
  FakeWorld world;
  std::promise<void> go;
  auto release = go.get_future().share();
  auto sources = world.sources();
  auto plain_offset = sources.offset;
  // Holding the offset back keeps the thread from finishing its first computation, so the two
  // checks before set_value cannot race with it.
  sources.offset = [release, plain_offset](sys_seconds t) {
    release.wait();
    return plain_offset(t);
  };
  clock::Clock c(std::move(sources));
  EXPECT_FALSE(c.now_known());
  EXPECT_EQ(c.now().offset_seconds, 0);
  go.set_value();
  ASSERT_TRUE(eventually([&] { return c.now_known().has_value(); }));
  EXPECT_EQ(c.now_known()->offset_seconds, -5 * 3600);
  EXPECT_EQ(c.now().hour(), 1u);
}

TEST(Clock, AnOffsetBeyondADayReadsAsZero) {
  FakeWorld world;
  // A day has 86400 seconds, so this is past the limit.
  world.offset = 90000;
  clock::Clock c(world.sources());
  ASSERT_TRUE(eventually([&] { return c.now_known().has_value(); }));
  EXPECT_EQ(c.now().offset_seconds, 0);
}

TEST(Clock, AZoneChangeIsSeenWithinAMinuteAndEmptiesTheConversions) {
  FakeWorld world;
  clock::Clock c(world.sources());
  // The first computation may empty the cache; asks made before it can be repeated.
  ASSERT_TRUE(eventually([&] { return c.now_known().has_value(); }));
  const auto key = wall(2024, 3, 10, 9, 0);
  // The first ask starts the conversion and returns without waiting for it.
  EXPECT_EQ(c.exact_utc(key).kind, clock::Exact::not_known_yet);
  ASSERT_TRUE(eventually([&] { return c.exact_utc(key).kind == clock::Exact::known; }));
  EXPECT_EQ(c.exact_utc(key).at, utc(2024, 3, 10, 9, 0));

  // The offset changes before the minute does, so a look made in the new minute cannot find the
  // old offset.
  world.offset = -4 * 3600;
  world.now_ms += 60'000;
  // A reader in the new minute asks the thread to look again.
  ASSERT_TRUE(eventually([&] { return c.now().offset_seconds == -4 * 3600; }));
  EXPECT_EQ(c.exact_utc(key).kind, clock::Exact::not_known_yet);
  ASSERT_TRUE(eventually([&] { return c.exact_utc(key).kind == clock::Exact::known; }));
  // One conversion before the zone change and one after: repeated asks for the same key add none.
  EXPECT_EQ(world.conversions.load(), 2);
}

TEST(Clock, TheConversionCacheIsBounded) {
  FakeWorld world;
  clock::Clock c(world.sources());
  ASSERT_TRUE(eventually([&] { return c.now_known().has_value(); }));
  const auto first = wall(2024, 5, 1, 0, 0);
  // Distinct minutes cost one conversion apiece, so the counter reaches the limit exactly when the
  // cache is full.
  for (std::size_t i = 0; i < clock::Clock::kCacheLimit; ++i)
    c.exact_utc(first + minutes{i});
  ASSERT_TRUE(eventually(
      [&] { return world.conversions.load() == static_cast<int>(clock::Clock::kCacheLimit); }));
  EXPECT_EQ(c.exact_utc(first).kind, clock::Exact::known);
  // One key beyond the limit empties the cache instead of pushing out a single entry.
  EXPECT_EQ(c.exact_utc(first + minutes{clock::Clock::kCacheLimit}).kind,
            clock::Exact::not_known_yet);
  // The earlier keys are asked again.
  EXPECT_EQ(c.exact_utc(first).kind, clock::Exact::not_known_yet);
  ASSERT_TRUE(eventually([&] { return c.exact_utc(first).kind == clock::Exact::known; }));
}

TEST(Clock, ExactUtcAnswersALocalTimeInTheSkippedHour) {
  // The zone is set before the clock is made, so its thread starts out in New York time.
  Zone zone("America/New_York");
  clock::Clock c(clock::system_sources());
  const auto key = wall(2024, 3, 10, 2, 30);
  EXPECT_EQ(c.exact_utc(key).kind, clock::Exact::not_known_yet);
  ASSERT_TRUE(eventually([&] { return c.exact_utc(key).kind != clock::Exact::not_known_yet; }));
  EXPECT_EQ(c.exact_utc(key).kind, clock::Exact::known);
  EXPECT_EQ(c.exact_utc(key).at, utc(2024, 3, 10, 7, 30));
}

}  // namespace

TEST(ZoneWatch, AStampReadsInTheZoneThatHoldsNowAndANewZoneIsReadOnce) {
  const auto noon = wall(2026, 7, 1, 12, 0);
  Zone first("Asia/Tokyo", true);
  // The first look reads the zone; a stamp then reads without reading it again.
  ASSERT_TRUE(eventually([&] {
    // The call is what makes the watch look at the zone, so it has to be repeated inside the loop.
    // Noon in Tokyo is 03:00 UTC; in New York in July it is 16:00.
    clock::zone_generation();
    return clock::instant_of(noon) == utc(2026, 7, 1, 3, 0);
  }));
  const std::uint64_t before = clock::zone_generation();
  Zone second("America/New_York", true);
  // Once the watch has looked again (at most a second later), the new zone holds.
  EXPECT_TRUE(eventually([&] {
    clock::zone_generation();
    return clock::instant_of(noon) == utc(2026, 7, 1, 16, 0);
  }));
  EXPECT_EQ(clock::zone_generation(), before + 1);
  // Nothing changed since: the count stays.
  std::this_thread::sleep_for(1100ms);
  EXPECT_EQ(clock::zone_generation(), before + 1);
}
