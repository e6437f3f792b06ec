#include "jvr_platform/wake.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "jvr_test/child.hpp"
#include "jvr_test/gui_session.hpp"
#include "support.hpp"

namespace wake = jvr_platform::wake;
using desktop_test::Lines;
using desktop_test::until;
using namespace std::chrono_literals;

namespace {

// Targets are given in whole seconds since the epoch on the system clock, so the tests build
// theirs from the same clock.
std::int64_t now_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Without the alarm clock (an unprivileged run) arming still works but says it cannot wake.
bool armed(const std::expected<void, wake::Error>& r) {
  // Only CannotWake is let through; another kind of error still fails the test.
  return r || r.error().kind == wake::Error::Kind::CannotWake;
}

TEST(WakeTimer, GoesOffAndLogsTheQueueArmedLast) {
  Lines log;
  wake::WakeTimer timer(log.log());
  EXPECT_TRUE(timer.wake_at(std::nullopt));  // cancelling with nothing armed
  EXPECT_TRUE(armed(timer.wake_at(wake::Target{now_seconds() + 3600, "first"})));
  // Armed again for a time already past: it replaces the first and goes off at once.
  EXPECT_TRUE(armed(timer.wake_at(wake::Target{now_seconds() - 10, "second"})));
  EXPECT_TRUE(until([&] { return log.has("wake: the wake timer went off (queue second)"); }));
  // A timer that has gone off can be armed again, here two seconds ahead.
  EXPECT_TRUE(armed(timer.wake_at(wake::Target{now_seconds() + 2, "q"})));
  EXPECT_TRUE(until([&] { return log.has("wake: the wake timer went off (queue q)"); }));
  // The first target was an hour away, so its line could appear here only if replacing it had set
  // it off.
  EXPECT_FALSE(log.has("wake: the wake timer went off (queue first)"));
}

TEST(WakeTimer, WithoutTheWakeAlarmCapabilityArmingSaysSo) {
  const auto capsh = jvr_test::find_tool("capsh");
  if (capsh.empty()) GTEST_SKIP() << "capsh is not installed";
  const std::string probe = jvr_test::helper_program("wake_probe").string();
  // The probe runs once as it is, to learn whether this machine can arm a wake alarm at all, and
  // once with the capability dropped.
  jvr_test::Child plain(probe, {});
  const std::string privileged = plain.read_all();
  // The shell takes the argument after the command string as $0, so this runs the probe by its
  // path without quoting the path into the command.
  jvr_test::Child dropped(capsh, {"--drop=cap_wake_alarm", "--", "-c", "exec \"$0\"", probe});
  const std::string out = dropped.read_all();
  // If the plain run could not arm either, the dropped run would prove nothing about the
  // capability.
  if (privileged != "armed\n") GTEST_SKIP() << "no wake alarm here even with the capability";
  EXPECT_EQ(out, std::string(wake::kCannotWake) + "\n");
}

class KeepAwakeTest : public desktop_test::PrivateBus {
 protected:
  void SetUp() override { start(JVR_STAND_IN_LOGIND); }
};

TEST_F(KeepAwakeTest, HoldsTheInhibitorUntilToldToStop) {
  Lines log;
  wake::KeepAwake hold(address_, log.log());
  hold.keep_awake(std::nullopt);  // nothing held: nothing happens
  hold.keep_awake("Skerry Download Manager is downloading");
  // The words after "inhibit" are what is held off, who asks, the reason, and the mode.
  EXPECT_EQ(said(),
            "inhibit sleep Skerry Download Manager Skerry Download Manager is downloading block");
  EXPECT_TRUE(hold.holding());

  hold.keep_awake("again");
  // The first hold ends and a second begins (the stand-in may see them in either order).
  std::vector<std::string> lines{said(), said()};
  // Sorting makes the comparison independent of arrival order: "inhibit" sorts before "released".
  std::ranges::sort(lines);
  EXPECT_EQ(lines, (std::vector<std::string>{"inhibit sleep Skerry Download Manager again block",
                                             "released"}));
  EXPECT_TRUE(hold.holding());

  hold.keep_awake(std::nullopt);
  EXPECT_EQ(said(), "released");
  EXPECT_FALSE(hold.holding());
  // The lines are read in place under their lock. has() and copy() take the same mutex, which is
  // not recursive, so neither may be called from here on.
  std::lock_guard lock(log.mutex);
  EXPECT_TRUE(log.lines.empty());
}

TEST(KeepAwake, NoLogindIsAWarningAndNoHold) {
  Lines log;
  wake::KeepAwake hold("unix:path=/nonexistent/bus", log.log());
  hold.keep_awake("reason");
  // Checked without polling, so keep_awake() must have failed and logged its warning by the time
  // it returns.
  EXPECT_FALSE(hold.holding());
  std::lock_guard lock(log.mutex);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_TRUE(log.lines[0].starts_with("wake: no bus to ask logind")) << log.lines[0];
}

// The hold is asked again every few seconds while the bus stays away: the program's log gets
// the warning once, and again only after it changed or the trouble went.
TEST(KeepAwake, ARefusalAskedAgainIsLoggedOnce) {
  Lines log;
  wake::KeepAwake hold("unix:path=/nonexistent/bus", jvr_platform::without_repeats(log.log()));
  // Each call fails in the same way, so the hold gives the same warning three times and the filter
  // must pass on one.
  for (int i = 0; i < 3; ++i)
    hold.keep_awake("Skerry Download Manager is downloading");
  ASSERT_EQ(log.copy().size(), 1u);
  EXPECT_TRUE(log.copy()[0].starts_with("wake: no bus to ask logind")) << log.copy()[0];
}

TEST(DesktopLog, AWarningIsToldAgainOnlyWhenItChanges) {
  using jvr_platform::LogLevel;
  struct Case {
    const char* what;
    std::vector<std::pair<LogLevel, std::string>> said;
    std::vector<std::string> logged;
  };
  // A warning is compared with the last line only, not with all earlier ones: a, b, a passes
  // whole. An info line between two equal warnings also makes the second one count as new.
  const Case cases[] = {
      {"the same warning thrice",
       {{LogLevel::Warning, "a"}, {LogLevel::Warning, "a"}, {LogLevel::Warning, "a"}},
       {"a"}},
      {"a changed warning, then the first again",
       {{LogLevel::Warning, "a"}, {LogLevel::Warning, "b"}, {LogLevel::Warning, "a"}},
       {"a", "b", "a"}},
      {"the trouble gone between",
       {{LogLevel::Warning, "a"}, {LogLevel::Info, "fine"}, {LogLevel::Warning, "a"}},
       {"a", "fine", "a"}},
      {"info lines repeat", {{LogLevel::Info, "i"}, {LogLevel::Info, "i"}}, {"i", "i"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Lines log;
    // Each case gets its own filter, so a warning remembered from one case cannot silence the
    // next.
    const jvr_platform::Log quiet = jvr_platform::without_repeats(log.log());
    for (const auto& [level, text] : c.said)
      quiet(level, text);
    EXPECT_EQ(log.copy(), c.logged);
  }
  // Wrapping an empty log must give an empty log, so code that tests whether it has one still gets
  // the right answer.
  EXPECT_FALSE(jvr_platform::without_repeats(nullptr));
}

}  // namespace
