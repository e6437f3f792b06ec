/*
 * Checks the bookkeeping around a dialog's window: noticing that it was away, dropping its
 * records, theming and showing it, and whether a notice had the focus. These functions keep their
 * state in the toolkit's memory under keys derived from the dialog's name, so each test runs its
 * calls in order on one memory. Pass numbers are given by hand where a gap matters. The last test
 * covers the main window's minimize, whose state is a plain struct owned by the caller.
 */
#include <gtest/gtest.h>

#include "harness.hpp"
#include "skerrydownloadmanager/dialogs/frames.hpp"
#include "skerrydownloadmanager/dialogs/place.hpp"
#include "skerrydownloadmanager/dialogs/upkeep.hpp"

namespace {

namespace dialogs = skerrydownloadmanager::dialogs;

// Each call also records its pass, so a step is judged against the one before it: 6 follows 5,
// while 9 after 7 has missed 8. The last step goes back from 10 to 3 and is no gap; with unsigned
// numbers a bare 3 - 10 would wrap to a huge one.
TEST(WindowWasGone, GoneWithoutARecordOrAfterAMissedPass) {
  tk::Memory m;
  const tk::Id key = tk::Id::of("window-pass");
  struct Step {
    std::uint64_t pass;
    bool gone;
  } steps[] = {{5, true}, {6, false}, {7, false}, {9, true}, {10, false}, {3, false}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.pass);
    EXPECT_EQ(dialogs::window_was_gone(m, key, s.pass), s.gone);
  }
}

TEST(ForgetWindow, CountsTheOpeningAndKeepsTheScrollAndGrowthRecords) {
  tktest::Harness h;
  const tk::Id vp = dialogs::viewport_of("file-info");
  const tk::Id key = dialogs::dialog_key("file-info");
  tk::Memory& m = h.ctx.memory();
  for (const char* s : {"focus-sent", "framed", "hwnd", "pane", "scale-seen"})
    m.set(dialogs::record_key(key, s), true);
  // The position is stored under the bare key, the other records under keys derived from it, so
  // removing one does not remove the rest.
  m.set(key, std::array<float, 3>{1, 2, 1});
  dialogs::forget_window(h.ctx, vp, key);
  // The second call finds nothing left to drop and still counts, hence 2 openings. The count is
  // kept by viewport id, not by dialog key.
  dialogs::forget_window(h.ctx, vp, key);
  EXPECT_EQ(dialogs::openings(m, vp), 2u);
  EXPECT_FALSE(m.contains(key)) << "the position";
  for (const char* s : {"focus-sent", "framed", "hwnd"})
    EXPECT_FALSE(m.contains(dialogs::record_key(key, s))) << s;
  for (const char* s : {"pane", "scale-seen"})
    EXPECT_TRUE(m.contains(dialogs::record_key(key, s))) << s;
  EXPECT_EQ(dialogs::openings(m, dialogs::viewport_of("duplicate")), 0u) << "another window";
}

// The commands one keep_theme frame left for the window.
std::vector<tk::ViewportCommand> theme_frame(tktest::Harness& h, tk::Id key, bool dark,
                                             bool enabled, std::uint64_t pass) {
  // The root viewport plays the dialog's window here. The pass is the caller's and not the
  // harness's, so a test can skip passes without running empty frames.
  h.frame({}, [&](tk::Ui& ui) {
    dialogs::keep_theme(ui, key, "Download File Info", dark, enabled, pass);
  });
  // Taking the commands also empties the list, so each call returns those of its own frame.
  return h.root().take_commands();
}

using tktest::count_of;

// The theme goes out one frame ahead of Show, so the window is never seen in the wrong one. After
// that a command is sent when dark changes and not otherwise.
TEST(KeepTheme, ThemedInTheFirstFrameShownInTheSecondAndOnlyChangesAfter) {
  tktest::Harness h;
  const tk::Id key = dialogs::dialog_key("file-info");
  auto first = theme_frame(h, key, false, true, 1);
  EXPECT_EQ(count_of<tk::cmd::WindowTheme>(first), 1);
  EXPECT_EQ(count_of<tk::cmd::Show>(first), 0) << "created invisible";
  auto second = theme_frame(h, key, false, true, 2);
  EXPECT_EQ(count_of<tk::cmd::WindowTheme>(second), 0);
  EXPECT_EQ(count_of<tk::cmd::Show>(second), 1);
  auto third = theme_frame(h, key, false, true, 3);
  EXPECT_TRUE(third.empty());
  auto dark = theme_frame(h, key, true, true, 4);
  EXPECT_EQ(count_of<tk::cmd::WindowTheme>(dark), 1) << "light to dark";
  EXPECT_EQ(count_of<tk::cmd::Show>(dark), 0);
  EXPECT_TRUE(theme_frame(h, key, true, true, 5).empty());

  // Ending drops the records; a reopening after a gap starts over as well.
  EXPECT_TRUE(theme_frame(h, key, true, false, 6).empty());
  // Pass 7 directly follows 6 and dark is unchanged, so the theme can be sent again just because
  // the disabled frame dropped the records.
  EXPECT_EQ(count_of<tk::cmd::WindowTheme>(theme_frame(h, key, true, true, 7)), 1);
  // This frame brings the Show that follows pass 7, so the window counts as shown before the gap
  // begins.
  theme_frame(h, key, true, true, 8);
  auto again = theme_frame(h, key, true, true, 20);
  EXPECT_EQ(count_of<tk::cmd::WindowTheme>(again), 1) << "gone for passes 9 to 19";
  EXPECT_EQ(count_of<tk::cmd::Show>(again), 0);
}

TEST(NoticeSeen, OnlyAReportedFocusCounts) {
  tktest::Harness h;
  EXPECT_FALSE(dialogs::notice_seen(h.ctx, "complete-7")) << "before its first frame";
  h.frame({}, [&](tk::Ui& ui) {
    ui.show_viewport_immediate(dialogs::viewport_of("complete-7"), tk::window_builder(),
                               [](tk::Ui&) {});
  });
  EXPECT_FALSE(dialogs::notice_seen(h.ctx, "complete-7")) << "nothing reported";
  // Stands in for the host's report. A viewport that exists but has had no report must not count
  // as seen.
  h.ctx.viewport(dialogs::viewport_of("complete-7")).info().focused = true;
  EXPECT_TRUE(dialogs::notice_seen(h.ctx, "complete-7"));
}

}  // namespace

namespace {

namespace win32 = skerrydownloadmanager::win32;

// Both conditions are needed for a hide. Restore must stay at 0 in every case, since it would
// bring the window back on screen just before it is hidden.
TEST(MainMinimize, AMinimizeThatGoesToTheTrayBecomesAHideAndIsAsked) {
  struct Case {
    const char* name;
    bool to_tray, minimized, asked;
  } cases[] = {{"to the tray", true, true, true},
               {"a plain minimize", false, true, false},
               {"not minimized", true, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tktest::Harness h;
    h.root().info().minimized = c.minimized;
    // A new state for each case, because asked is an output that would otherwise carry over to the
    // next one.
    win32::MainMinimize state{.to_tray = c.to_tray};
    h.frame({}, [&](tk::Ui& ui) { win32::main_minimize(ui, state); });
    EXPECT_EQ(state.asked, c.asked);
    const auto commands = h.root().take_commands();
    EXPECT_EQ(count_of<tk::cmd::Restore>(commands), 0);
    EXPECT_EQ(count_of<tk::cmd::Hide>(commands), c.asked ? 1 : 0);
  }
}

}  // namespace
