/*
 * Checks a table that learns from refusals how many connections a host takes, and forgets it 600
 * seconds after the last refusal. The clock is a lambda over a local variable, so time moves only
 * when a test assigns to it and nothing waits. One test replays lists of reports and then asks for
 * the results; the other follows a single entry across the age limit.
 */
#include "jvr_engine/hosts/host_limits.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using jvr_engine::hosts::Clock;
using jvr_engine::hosts::HostLimits;
using jvr_engine::hosts::Refused;

using List = std::vector<std::pair<std::string, std::uint32_t>>;

// One report to the table at a time after the start; refusals carry the answer they must get.
struct Step {
  enum Kind { kRefused, kWorking } kind;
  const char* host;
  std::uint32_t n;
  std::chrono::seconds at;
  // Left at its default for working steps, whose report gives no answer to compare.
  Refused answer{};
};

struct LimitCase {
  const char* name;
  std::vector<Step> steps;
  // Asked after the steps, at this time.
  std::chrono::seconds asked;
  std::optional<std::uint32_t> cap;  // of host "a"
  List learned;
};

TEST(HostLimits, LearnsFromRefusalsAndForgets) {
  using enum Step::Kind;
  // An answer holds the largest count so far and the number of refusals. Refusals at 3 and then 5
  // give {3, 1} and {5, 2}, and only the second one makes 5 a cap. In the age case the last
  // refusal is at 500 s, so at 1099 s the entry is 599 s old and still counts, although the first
  // refusal is much older.
  const LimitCase cases[] = {
      {"one refusal gives no cap", {{kRefused, "a", 4, 0s, {4, 1}}}, 1s, std::nullopt, {}},
      {"a second refusal gives the larger working count",
       {{kRefused, "a", 3, 0s, {3, 1}}, {kRefused, "a", 5, 10s, {5, 2}}},
       20s,
       5,
       {{"a", 5}}},
      {"a smaller count keeps the limit",
       {{kRefused, "a", 6, 0s, {6, 1}}, {kRefused, "a", 2, 1s, {6, 2}}},
       2s,
       6,
       {{"a", 6}}},
      {"no working connection counts as one",
       {{kRefused, "a", 0, 0s, {1, 1}}, {kRefused, "a", 0, 1s, {1, 2}}},
       2s,
       1,
       {{"a", 1}}},
      {"working raises a learned limit",
       {{kRefused, "a", 2, 0s, {2, 1}},
        {kRefused, "a", 2, 1s, {2, 2}},
        {kWorking, "a", 7, 2s},
        {kWorking, "a", 3, 3s}},
       4s,
       7,
       {{"a", 7}}},
      {"working never creates an entry",
       {{kWorking, "a", 7, 0s}, {kRefused, "a", 2, 1s, {2, 1}}},
       2s,
       std::nullopt,
       {}},
      {"the age counts from the last refusal",
       {{kRefused, "a", 3, 0s, {3, 1}}, {kRefused, "a", 3, 500s, {3, 2}}, {kWorking, "a", 4, 599s}},
       1099s,
       4,
       {{"a", 4}}},
      {"an entry 600 s after its last refusal is gone",
       {{kRefused, "a", 3, 0s, {3, 1}}, {kRefused, "a", 3, 1s, {3, 2}}},
       601s,
       std::nullopt,
       {}},
      {"a refusal 600 s later starts over",
       {{kRefused, "a", 8, 0s, {8, 1}},
        {kRefused, "a", 8, 1s, {8, 2}},
        {kRefused, "a", 2, 601s, {2, 1}}},
       602s,
       std::nullopt,
       {}},
      {"hosts are listed by name and only with two refusals",
       {{kRefused, "b", 2, 0s, {2, 1}},
        {kRefused, "c", 9, 0s, {9, 1}},
        {kRefused, "b", 2, 1s, {2, 2}},
        {kRefused, "a", 4, 2s, {4, 1}},
        {kRefused, "a", 1, 3s, {4, 2}}},
       4s,
       4,
       {{"a", 4}, {"b", 2}}},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.name);
    Clock::time_point now = Clock::now();
    const Clock::time_point start = now;
    HostLimits limits([&now] { return now; });
    for (const Step& step : c.steps) {
      // Step times count from the start, not from the step before.
      now = start + step.at;
      if (step.kind == kRefused) {
        EXPECT_EQ(limits.refused(step.host, step.n), step.answer) << step.host << " at " << step.at;
      } else {
        limits.working(step.host, step.n);
      }
    }
    now = start + c.asked;
    // The list is asked for first because cap() drops an aged entry. In the other order an empty
    // list would not show that learned() itself leaves such entries out.
    EXPECT_EQ(limits.learned(), c.learned);
    EXPECT_EQ(limits.cap("a"), c.cap);
  }
}

TEST(HostLimits, LearnedLeavesAgedEntriesToCap) {
  Clock::time_point now = Clock::now();
  HostLimits limits([&now] { return now; });
  limits.refused("a", 3);
  limits.refused("a", 3);
  // An age of exactly 600 s is already too old.
  now += 600s;
  EXPECT_EQ(limits.learned(), List{});
  // The entry is still there: a working count can still reach it until cap drops it.
  now -= 1s;
  // At 599 s the entry is in force again and its last refusal is unchanged, so the working count
  // raises it from 3 to 9.
  limits.working("a", 9);
  EXPECT_EQ(limits.cap("a"), 9u);
  now += 1s;
  EXPECT_EQ(limits.cap("a"), std::nullopt);
  now -= 1s;
  // The age is back to 599 s, yet there is no cap: the call before erased the entry and did not
  // merely hide it.
  EXPECT_EQ(limits.cap("a"), std::nullopt);
}

}  // namespace
