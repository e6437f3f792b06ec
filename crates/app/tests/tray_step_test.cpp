// The notification-area step's rules as tables: what a left click on the icon does to the main
// window, and when the hidden program hands its memory back.
#include <gtest/gtest.h>

#include "skerrydownloadmanager/app/tray_state.hpp"
#include "skerrydownloadmanager/tray/menu.hpp"

namespace skerrydownloadmanager::app {
namespace {

using namespace std::chrono_literals;

// A minimized or hidden window is shown and a focused one is hidden, whatever covers it. For the
// rest, being covered decides, with one exception: a window that lost its focus just now is
// hidden.
TEST(TrayStep, TheLeftClickShowsOrHidesTheMainWindow) {
  struct Case {
    const char* name;
    WindowView view;
    bool shows;
  };
  // A case without .focused leaves the focus unknown, which is not the same as unfocused. Covered
  // and recently focused hides the window when it is known to be unfocused, but shows it when the
  // focus is unknown.
  const Case cases[] = {
      {"minimized", {.minimized = true, .focused = true}, true},
      {"hidden in the tray", {.minimized = false, .focused = false, .hidden = true}, true},
      {"focused", {.minimized = false, .focused = true, .covered = true}, false},
      {"focus taken by the click",
       {.minimized = false, .focused = false, .recently_focused = true, .covered = true},
       false},
      {"unfocused and in view", {.minimized = false, .focused = false}, false},
      {"unfocused behind another window",
       {.minimized = false, .focused = false, .covered = true},
       true},
      {"focus unknown, in view", {.minimized = false}, false},
      {"focus unknown, covered", {.minimized = false, .covered = true}, true},
      {"focus unknown, covered, recently focused",
       {.minimized = false, .recently_focused = true, .covered = true},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(click_shows(c.view), c.shows);
  }
}

TEST(TrayStep, TrimsComeTwoSecondsAfterHidingThenAfter118ThenEveryTenMinutes) {
  // The schedule from the hiding on: the n-th trim at the sum of the waits before it.
  std::chrono::seconds at{0};
  std::vector<std::chrono::seconds> times;
  for (std::uint32_t count = 0; count < 5; ++count) {
    // The waits are 2, 118, 600, 600 and 600 seconds, which add up to 2, 120, 720, 1320 and 1920.
    at += next_trim(count);
    times.push_back(at);
  }
  EXPECT_EQ(times, (std::vector<std::chrono::seconds>{2s, 120s, 720s, 1320s, 1920s}));
}

TEST(TrayStep, ADownloadNameIsCutAfter48Characters) {
  struct Case {
    std::string name;
    std::string shown;
  };
  const std::string a48(48, 'a');
  // U+00E9 takes two bytes in UTF-8, so these 48 characters are 96 bytes, and a cut by bytes would
  // split the name far too early.
  const std::string u48 = [] {
    std::string s;
    for (int i = 0; i < 48; ++i)
      s += "\u00e9";
    return s;
  }();
  // Exactly 48 characters stay whole; from the 49th on, the rest is replaced by a single ellipsis.
  const Case cases[] = {
      {a48, a48},
      {a48 + "b", a48 + "\u2026"},
      {u48 + "\u00e9", u48 + "\u2026"},    // characters, not bytes
      {"R&D notes.pdf", "R&D notes.pdf"},  // the popup shows the "&" itself
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(tray::shorten(c.name), c.shown);
  }
}

TEST(TrayStep, TheQueueEntriesFollowTheMainQueue) {
  tray::Menu menu(false);
  // Looks an entry up by its source text, which does not change with the language. An unknown text
  // gives false as well.
  const auto entry = [&](std::string_view source) {
    for (const tray::Entry* e : menu.labelled())
      if (e->source == source) return e->enabled;
    return false;
  };
  // Until the menu is first told the state of the queue, both entries are enabled. After that just
  // one is: Stop while the queue runs, Start while it does not.
  EXPECT_TRUE(entry("Start main download queue"));
  EXPECT_TRUE(entry("Stop main download queue"));
  menu.set_queue_running(true);
  EXPECT_FALSE(entry("Start main download queue"));
  EXPECT_TRUE(entry("Stop main download queue"));
  menu.set_queue_running(false);
  EXPECT_TRUE(entry("Start main download queue"));
  EXPECT_FALSE(entry("Stop main download queue"));
}

}  // namespace
}  // namespace skerrydownloadmanager::app
