/*
 * Checks how a browser and a time become a user agent text, and how that agent is stored for the
 * whole process. The agent tables pass a fixed time, so the date-based estimates can be tested at
 * their exact edges, while the last two tests read the real clock. The stored agent is shared
 * state: the test that sets it ends by storing the result for no browser, which is what an empty
 * slot would give.
 */
#include "jvr_engine/agent/agent.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "jvr_engine/agent/automatic.hpp"
#include "jvr_engine/agent/clock.hpp"
#include "jvr_engine/download/options.hpp"

namespace jvr_engine::agent {
namespace {

constexpr std::uint64_t kBeforeEpoch = 1794268799;  // 2026-11-09 23:59:59 UTC
constexpr std::uint64_t kEpoch = 1794268800;
constexpr std::uint64_t kPeriod = 28 * 86400;
// This is 26 periods after kEpoch: 62,899,200 s divided by 2,419,200 s. One version per period
// makes Chrome 157 + 26 = 183 here.
constexpr std::uint64_t kLastPeriod = 1857168000;  // 2028-11-07 00:00 UTC

std::string chrome(const std::string& version) {
  return "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
         "Chrome/" +
         version + ".0.0.0 Safari/537.36";
}

std::string firefox(const std::string& version) {
  return "Mozilla/5.0 (Windows NT 10.0; Win64; x64; rv:" + version + ".0) Gecko/20100101 Firefox/" +
         version + ".0";
}

// Unlike in the two helpers above, the version comes with its minor number, such as 18.6, and
// nothing is added to it.
std::string safari(const std::string& version) {
  return "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like "
         "Gecko) Version/" +
         version + " Safari/605.1.15";
}

// The estimate is held between 157 and 183: time 0 does not count down from kEpoch, and 50 periods
// past kLastPeriod add nothing. In between it grows on the first second of a new period, so kEpoch
// + kPeriod - 1 still gives 157.
TEST(UserAgent, EstimatesChromeFromTheDate) {
  struct Case {
    std::uint64_t now;
    std::string version;
  } cases[] = {
      {0, "157"},
      {kBeforeEpoch, "157"},
      {kEpoch, "157"},
      {kEpoch + kPeriod - 1, "157"},
      {kEpoch + kPeriod, "158"},
      {kLastPeriod - 1, "182"},
      {kLastPeriod, "183"},
      {kLastPeriod + 50 * kPeriod, "183"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.now);
    EXPECT_EQ(user_agent(std::nullopt, c.now), chrome(c.version));
  }
}

// A readable Chrome version wins over the date: 140 stays 140 at a time whose estimate is 158.
// Without a version the date decides and the label carries no number. A fork's own number is
// dropped, so 6.0.3 gives the Firefox estimate 160. Opera's own number goes into the OPR part,
// which is left out when the version is unknown.
TEST(UserAgent, FollowsTheFoundBrowser) {
  struct Case {
    Browser family;
    std::optional<std::string> version;
    std::uint64_t now;
    std::string agent;
    std::optional<std::string> label;
  } cases[] = {
      {Browser::Chrome, "140.0.7339.128", kEpoch + kPeriod, chrome("140"), "Google Chrome 140"},
      {Browser::Chrome, std::nullopt, kEpoch + kPeriod, chrome("158"), "Google Chrome"},
      {Browser::Brave, "abc", kBeforeEpoch, chrome("157"), "Brave"},
      {Browser::Chromium, " 139.1", kBeforeEpoch, chrome("139"), "Chromium 139"},
      {Browser::Edge, "141.0.3537.57", kBeforeEpoch, chrome("141") + " Edg/141.0.0.0",
       "Microsoft Edge 141"},
      {Browser::Edge, std::nullopt, kEpoch + kPeriod, chrome("158") + " Edg/158.0.0.0",
       "Microsoft Edge"},
      // Opera's and Vivaldi's own numbers are not Chrome's: Chrome's comes from the date.
      {Browser::Opera, "120.0.5543.93", kBeforeEpoch, chrome("157") + " OPR/120.0.0.0",
       "Opera 120"},
      {Browser::Opera, std::nullopt, kBeforeEpoch, chrome("157"), "Opera"},
      {Browser::Vivaldi, "7.6.3797.52", kEpoch + kPeriod, chrome("158"), "Vivaldi 7"},
      {Browser::Firefox, "143.0.1", kEpoch + kPeriod, firefox("143"), "Firefox 143"},
      {Browser::Firefox, std::nullopt, kEpoch + kPeriod, firefox("161"), "Firefox"},
      {Browser::FirefoxFork, "6.0.3", kBeforeEpoch, firefox("160"), "Firefox"},
      {Browser::FirefoxFork, std::nullopt, kLastPeriod, firefox("186"), "Firefox"},
      {Browser::Safari, "18.6.2", kBeforeEpoch, safari("18.6"), "Safari 18.6"},
      {Browser::Safari, "17", kBeforeEpoch, safari("17.0"), "Safari 17.0"},
      {Browser::Safari, "Version 18", kBeforeEpoch, safari("26.0"), "Safari 26.0"},
      {Browser::Safari, std::nullopt, 1757894399, safari("26.0"), "Safari"},
      {Browser::Safari, std::nullopt, 1789430400, safari("27.0"), "Safari"},
      {Browser::Safari, std::nullopt, 1820966400, safari("28.0"), "Safari"},
      {Browser::Safari, std::nullopt, kLastPeriod + 10 * 365 * 86400, safari("28.0"), "Safari"},
  };
  // The two later Safari steps lie 365 days apart (1820966400 - 1789430400 = 31,536,000 s), and
  // 28.0 still holds ten years past kLastPeriod. "Version 18" gets the fixed 26.0 and not the
  // estimate, which is already 27.0 at kBeforeEpoch.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(name(c.family)) + " " + c.version.value_or("-"));
    const Found found{c.family, c.version};
    EXPECT_EQ(user_agent(found, c.now), c.agent);
    EXPECT_EQ(label(found), c.label);
  }
  EXPECT_EQ(label(std::nullopt), std::nullopt);
}

// Letter case plays no part, so EDGE and Zen.Desktop both match. A word that merely begins like a
// known one does not: edgeish and zenith name no browser. librewolf.desktop counts as Firefox
// itself, while waterfox and zen count as forks.
TEST(BrowserNamed, TestsTheIdWordsInOrder) {
  struct Case {
    std::string id;
    std::optional<Browser> browser;
  } cases[] = {
      {"MSEdgeHTM", Browser::Edge},
      {"microsoft-edge.desktop", Browser::Edge},
      {"EDGE", Browser::Edge},
      {"edgeish", std::nullopt},
      {"ChromeHTML", Browser::Chrome},
      {"BraveHTML", Browser::Brave},
      {"VivaldiHTM.ABC", Browser::Vivaldi},
      {"OperaStable", Browser::Opera},
      {"chromium-browser.desktop", Browser::Chromium},
      {"FirefoxURL-308046B0AF4A39CB", Browser::Firefox},
      {"librewolf.desktop", Browser::Firefox},
      {"waterfox", Browser::FirefoxFork},
      {"zen", Browser::FirefoxFork},
      {"Zen.Desktop", Browser::FirefoxFork},
      {"zenith", std::nullopt},
      {"com.apple.Safari", Browser::Safari},
      {"IE.HTTP", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(named(c.id), c.browser);
  }
}

// leading_number is the more lenient of the two: "12abc" gives it 12, but safari_version falls
// back to 26.0. A missing or unreadable minor number becomes 0, as in "18.x". 4294967295 is the
// largest 32-bit value, so one more gives no number instead of wrapping round to 0.
TEST(VersionTexts, NumbersAtTheStart) {
  struct Case {
    std::string text;
    std::optional<std::uint32_t> leading;
    std::string safari;
  } cases[] = {
      {"140.0.7339.128", 140, "140.0"},
      {" 18.2 ", 18, "18.2"},
      {"18.6.2", 18, "18.6"},
      {"18", 18, "18.0"},
      {"18.x", 18, "18.0"},
      {"18.", 18, "18.0"},
      {"4294967295.1", 4294967295u, "4294967295.1"},
      {"4294967296.1", std::nullopt, "26.0"},
      {"12abc", 12, "26.0"},
      {"v18.2", std::nullopt, "26.0"},
      {"", std::nullopt, "26.0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(leading_number(c.text), c.leading);
    EXPECT_EQ(safari_version(c.text), c.safari);
  }
}

TEST(Automatic, EstimatesUntilSetThenGivesTheStoredAgent) {
  // The slot cannot be emptied again, so the estimate is seen only before the first setting.
  if (!AUTOMATIC.get()) {
    // A new period may begin between two clock readings, so the estimate may match the time just
    // before the call or just after it.
    const std::uint64_t before = now_unix();
    const std::string estimate = automatic();
    const std::uint64_t after = now_unix();
    EXPECT_TRUE(estimate == user_agent(std::nullopt, before) ||
                estimate == user_agent(std::nullopt, after));
    EXPECT_FALSE(AUTOMATIC.get());
  }

  const Found edge{Browser::Edge, "141.0.3537.57"};
  set_automatic(edge);
  // The version is known, so the 141 comes from it and not from the date. The time passed here may
  // therefore differ from the one set_automatic used.
  const Automatic stored{user_agent(edge, now_unix()), "Microsoft Edge 141"};
  EXPECT_EQ(AUTOMATIC.get(), stored);
  EXPECT_EQ(automatic(), stored.agent);
  EXPECT_EQ(download::Options{}.user_agent, stored.agent);

  // Last, so that later tests see the same agent as an empty slot gives.
  set_automatic(std::nullopt);
  const auto unknown = AUTOMATIC.get();
  // Setting no browser fills the slot with an agent that has no label; it does not empty the slot.
  // The assertion also guards the dereferences below.
  ASSERT_TRUE(unknown);
  EXPECT_FALSE(unknown->label);
  EXPECT_EQ(unknown->agent, user_agent(std::nullopt, now_unix()));
  EXPECT_EQ(download::Options{}.user_agent, unknown->agent);
}

TEST(NowUnix, IsTheSystemClockInSeconds) {
  const auto system = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  const auto now = static_cast<std::int64_t>(now_unix());
  // The system clock was read first, so now_unix() may be equal or later, never earlier, while the
  // clock runs forward. Five seconds leave room for a slow machine.
  EXPECT_GE(now, system);
  EXPECT_LE(now, system + 5);
}

}  // namespace
}  // namespace jvr_engine::agent
