#include "jvr_platform/tray.hpp"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <mutex>

#include "jvr_test/child.hpp"
#include "jvr_test/gui_session.hpp"
#include "jvr_test/temp_dir.hpp"
#include "support.hpp"

namespace tray = jvr_platform::tray;
using desktop_test::Lines;
using desktop_test::until;
using namespace std::chrono_literals;
using Answer = tray::Reading::Answer;

namespace {

// One instant serves both as the base of the readings and as the time passed to icon(), so the
// ages are exact. A reading 5 s old still counts, while one 6 s old is treated like no reading.
TEST(TrayReading, VisibilityFollowsTheLastFreshReading) {
  const auto now = tray::Clock::now();
  struct Case {
    const char* name;
    std::optional<tray::Reading> reading;
    tray::Icon expected;
  };
  // An answered reading needs only one of held and place to be There, and with neither it is Gone.
  // A silent one stays Unknown, since no answer does not prove that the icon is missing.
  const Case cases[] = {
      {"no reading yet", std::nullopt, tray::Icon::Unknown},
      {"six seconds old", tray::Reading{.time = now - 6s, .answer = Answer::Answered, .held = true},
       tray::Icon::Unknown},
      {"no tray and no watcher", tray::Reading{.time = now, .answer = Answer::NoArea},
       tray::Icon::Gone},
      {"no answer", tray::Reading{.time = now, .answer = Answer::Silent}, tray::Icon::Unknown},
      {"held only", tray::Reading{.time = now - 5s, .answer = Answer::Answered, .held = true},
       tray::Icon::There},
      {"placed only", tray::Reading{.time = now, .answer = Answer::Answered, .place = true},
       tray::Icon::There},
      {"neither", tray::Reading{.time = now, .answer = Answer::Answered}, tray::Icon::Gone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(tray::icon(c.reading, now), c.expected);
  }
}

TEST(TrayReading, TheTestSwitchOverridesAndTooltipsAreCutTo127Units) {
  {
    // Each ScopedEnv lives in its own block, so one setting has ended before the next begins.
    jvr_test::ScopedEnv on("JVR_TEST_TRAY_VISIBLE", "1");
    EXPECT_EQ(tray::test_visible(), tray::Icon::There);
  }
  for (const char* value : {"0", "yes", ""}) {
    jvr_test::ScopedEnv other("JVR_TEST_TRAY_VISIBLE", value);
    EXPECT_EQ(tray::test_visible(), tray::Icon::Gone) << value;
  }
  // A null value stands for the variable being unset. That must give no override at all, which
  // differs from the Gone that a set value other than "1" gives.
  jvr_test::ScopedEnv unset("JVR_TEST_TRAY_VISIBLE", nullptr);
  EXPECT_EQ(tray::test_visible(), std::nullopt);

  EXPECT_EQ(tray::cut_tooltip(std::string(200, 'a')), std::string(127, 'a'));
  std::string pairs;
  // 70 pairs make 140 units, over the limit of 127. The cut keeps 63 of them, 126 units or 252
  // bytes, because a 64th would need 128 and half a pair is not valid text.
  for (int i = 0; i < 70; ++i)
    pairs += "\xF0\x9F\x93\xA5";                        // U+1F4E5, two units each
  EXPECT_EQ(tray::cut_tooltip(pairs).size(), 63u * 4);  // 126 units: the 64th pair won't fit
  EXPECT_EQ(tray::cut_tooltip("é short"), "é short");
}

// Waits for the first batch of events that is not empty. The assignment inside the condition keeps
// the batch that ended the wait, which a second take_events() call could not be relied on to
// return. After the 30 s limit the result is empty.
std::vector<tray::IconEvent> next_events(tray::TrayIcon& icon) {
  std::vector<tray::IconEvent> got;
  until([&] { return !(got = icon.take_events()).empty(); });
  return got;
}

class TrayX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip here keeps the test body from running, but TearDown still runs, with all three
    // members null. That is why d_ is checked there before it is closed.
    if (jvr_test::find_tool("trayer").empty()) GTEST_SKIP() << "trayer is not installed";
    session_ = std::make_unique<jvr_test::GuiSession>();
    d_ = XOpenDisplay(session_->display().c_str());
    ASSERT_TRUE(d_);
  }
  void TearDown() override {
    // The tray and this connection are both clients of the session's display, so they go before
    // the session does.
    trayer_.reset();
    if (d_) XCloseDisplay(d_);
    session_.reset();
  }
  // trayer owns the tray before its panel is shown, and on a cold, loaded machine it may never
  // show it: an icon docked meanwhile stays hidden for good. The test docks once the panel is
  // up, and starts a trayer that stalls again.
  void start_trayer() {
    for (int attempt = 1; attempt <= 3; ++attempt) {
      trayer_ = std::make_unique<jvr_test::Child>(
          jvr_test::find_tool("trayer"),
          std::vector<std::string>{"--edge", "top", "--align", "right", "--widthtype", "request",
                                   "--height", "24"},
          jvr_test::Child::Options{.env = {{"DISPLAY", session_->display()}}});
      // A tray for screen 0 announces itself by owning this selection, so an owner other than None
      // means that trayer has taken the role. It does not yet mean that the panel is visible.
      const bool owns = until(
          [&] {
            return XGetSelectionOwner(d_, XInternAtom(d_, "_NET_SYSTEM_TRAY_S0", False)) != None;
          },
          60s);
      if (owns && !session_->find_window({"--onlyvisible", "--name", "^panel$"}, 20s).empty())
        return;
      // The stalled trayer must be dead and its selection released before the next attempt.
      // Otherwise the next ownership check could be satisfied by the old owner.
      trayer_->kill(SIGKILL);
      trayer_->wait();
      ASSERT_TRUE(until(
          [&] {
            return XGetSelectionOwner(d_, XInternAtom(d_, "_NET_SYSTEM_TRAY_S0", False)) == None;
          },
          60s));
    }
    // FAIL returns from this helper only, so the tests call it inside ASSERT_NO_FATAL_FAILURE to
    // stop as well.
    FAIL() << "trayer showed no panel in three starts";
  }

  // What a failed wait shows: the icon's log, the window tree and whether the tray still runs.
  std::string state(Lines& log) {
    std::string out = "log:";
    for (const std::string& l : log.copy())
      out += "\n  " + l;
    // A wait of zero serves as a probe: no result means the process still runs. With no trayer
    // started, this says "ended".
    out += "\ntrayer " + std::string(trayer_ && !trayer_->wait(0ms) ? "running" : "ended");
    return out + "\n" + session_->tool("xwininfo", {"-root", "-tree"});
  }

  std::unique_ptr<jvr_test::GuiSession> session_;
  Display* d_ = nullptr;
  std::unique_ptr<jvr_test::Child> trayer_;
};

TEST_F(TrayX11, EmbedsInTheTrayTogglesOnALeftClickAndNoticesTheTrayGoing) {
  ASSERT_NO_FATAL_FAILURE(start_trayer());
  // The log callback holds a pointer to this object, so it is declared before the icon and
  // destroyed after it.
  Lines log;
  // The 2 by 2 image takes 16 bytes, four for each pixel.
  tray::TrayIcon icon({.display = session_->display(),
                       .session_bus = "unix:path=/nonexistent/bus",
                       .image = {2, 2, std::vector<std::uint8_t>(16, 200)},
                       .tooltip = "Skerry Download Manager 1.0.10",
                       .log = log.log()});
  ASSERT_EQ(icon.way(), tray::TrayIcon::Way::XEmbed);
  ASSERT_TRUE(until([&] { return log.has("tray icon: placed true, held by the shell true"); }))
      << state(log);
  EXPECT_TRUE(until([&] { return icon.visibility() == tray::Icon::There; }));
  char hex[32];
  // xwininfo lists windows in hexadecimal with a 0x prefix, so the id is put in that form for the
  // search. xdotool gets the same id in decimal below.
  std::snprintf(hex, sizeof hex, "0x%lx", static_cast<unsigned long>(icon.window()));
  EXPECT_NE(session_->tool("xwininfo", {"-root", "-tree"}).find(hex), std::string::npos);

  const std::string id = std::to_string(icon.window());
  // The position is relative to the icon's window. Button 1 is the left one and must toggle,
  // button 3 is the right one and must ask for the menu.
  session_->tool("xdotool", {"mousemove", "--window", id, "0", "4", "click", "1"});
  EXPECT_EQ(next_events(icon), std::vector<tray::IconEvent>{tray::Toggle{}});
  session_->tool("xdotool", {"mousemove", "--window", id, "0", "4", "click", "3"});
  const auto menu = next_events(icon);
  // Fatal on purpose, because menu[0] is read next.
  ASSERT_EQ(menu.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<tray::MenuAt>(menu[0]));

  trayer_->kill(SIGTERM);
  trayer_->wait();
  EXPECT_TRUE(until([&] {
    return log.has("tray icon: no notification area (no tray and no StatusNotifierWatcher)");
  }));
  EXPECT_TRUE(until([&] { return icon.visibility() == tray::Icon::Gone; }));
  // Fatal on purpose, because the next line dereferences the reading.
  ASSERT_TRUE(icon.seen());
  EXPECT_TRUE(icon.seen()->missing_since.has_value());

  // A tray that comes back gets the icon again.
  ASSERT_NO_FATAL_FAILURE(start_trayer());
  // The same TrayIcon object is still in use, so this shows that it docks again by itself when a
  // new trayer appears.
  EXPECT_TRUE(until([&] { return icon.visibility() == tray::Icon::There; }));
}

TEST_F(TrayX11, ThePointerOnTheIconIsAHoverUntilItLeavesOrTheMenuOpens) {
  ASSERT_NO_FATAL_FAILURE(start_trayer());
  Lines log;
  tray::TrayIcon icon({.display = session_->display(),
                       .session_bus = "unix:path=/nonexistent/bus",
                       .log = log.log()});
  ASSERT_TRUE(until([&] { return log.has("tray icon: placed true, held by the shell true"); }))
      << state(log);
  EXPECT_EQ(icon.hover(), std::nullopt);
  const std::string id = std::to_string(icon.window());
  session_->tool("xdotool", {"mousemove", "--window", id, "3", "5"});
  ASSERT_TRUE(until([&] { return icon.hover().has_value(); }));
  // Without --window the position is on the screen, which takes the pointer off the icon.
  session_->tool("xdotool", {"mousemove", "500", "500"});
  EXPECT_TRUE(until([&] { return !icon.hover().has_value(); }));
  session_->tool("xdotool", {"mousemove", "--window", id, "3", "5"});
  ASSERT_TRUE(until([&] { return icon.hover().has_value(); }));
  // The click does not move the pointer, so it still rests on the icon and only the menu request
  // can end the hover.
  session_->tool("xdotool", {"click", "3"});
  const auto menu = next_events(icon);
  EXPECT_TRUE(std::holds_alternative<tray::MenuAt>(menu.front()));
  EXPECT_TRUE(until([&] { return !icon.hover().has_value(); }));
}

TEST_F(TrayX11, NoTrayAtAllIsGone) {
  Lines log;
  tray::TrayIcon icon({.display = session_->display(),
                       .session_bus = "unix:path=/nonexistent/bus",
                       .log = log.log()});
  EXPECT_TRUE(until([&] { return icon.visibility() == tray::Icon::Gone; }));
  // Checked once without polling: the line must already be in the log when the visibility reads
  // Gone.
  EXPECT_TRUE(log.has("tray icon: no notification area (no tray and no StatusNotifierWatcher)"));
}

class TrayStatusNotifier : public desktop_test::PrivateBus {
 protected:
  void SetUp() override { start(JVR_STAND_IN_WATCHER); }
};

TEST_F(TrayStatusNotifier, RegistersCutsTheTooltipAndAnswersTheWatchersCalls) {
  Lines log;
  std::string tooltip;
  for (int i = 0; i < 200; ++i)
    tooltip += "é";
  tray::TrayIcon icon({.display = "unreachable:99",
                       .session_bus = address_,
                       .image = {1, 1, {1, 2, 3, 4}},
                       .tooltip = tooltip,
                       .log = log.log()});
  ASSERT_EQ(icon.way(), tray::TrayIcon::Way::StatusNotifier);
  EXPECT_TRUE(said().starts_with("registered org.kde.StatusNotifierItem-"));
  EXPECT_TRUE(until([&] { return log.has("tray icon: placed true, held by the shell true"); }));
  // The reading is taken without waiting: a busy lock gives the older copy for now.
  EXPECT_TRUE(until([&] { return icon.visibility() == tray::Icon::There; }));

  service_->write_input("tooltip\n");
  EXPECT_EQ(said(), "tooltip 127 Skerry Download Manager");
  EXPECT_EQ(said(), "done");
  service_->write_input("menu 400 300\n");
  EXPECT_EQ(said(), "done");
  EXPECT_EQ(next_events(icon), std::vector<tray::IconEvent>{(tray::MenuAt{400, 300})});
  service_->write_input("activate\n");
  EXPECT_EQ(said(), "done");
  EXPECT_EQ(next_events(icon), std::vector<tray::IconEvent>{tray::Toggle{}});

  // A new tooltip reaches the item.
  while (!icon.set_tooltip("short")) {
  }
  EXPECT_TRUE(until([&] {
    service_->write_input("tooltip\n");
    const bool cut = said() == "tooltip 5 Skerry Download Manager";
    said();
    return cut;
  }));
}

}  // namespace
