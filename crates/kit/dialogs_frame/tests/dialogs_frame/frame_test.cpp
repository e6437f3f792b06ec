/*
 * Checks two functions from tables of cases, without opening a window: overflow, which decides on
 * the scroll bars, and window_menu_entries, which enables the menu's commands.
 */
#include <gtest/gtest.h>

#include "skerrydownloadmanager/dialogs/frames.hpp"
#include "skerrydownloadmanager/dialogs/window.hpp"

namespace {

namespace dialogs = skerrydownloadmanager::dialogs;
namespace win32 = skerrydownloadmanager::win32;

// A bar takes room from the other direction. In the last row the vertical bar's 17 points leave
// 447 - 17 = 430, exactly the content's width, so no horizontal bar follows.
TEST(Overflow, ABarOnlyForMoreThanOnePixelAndEachBarCanBringTheOther) {
  using B = dialogs::Bars;
  // In `want` the vertical bar comes first, then the horizontal one.
  struct Case {
    const char* name;
    tk::Vec2 view, content;
    float ppp;
    B want;
  } cases[] = {
      {"fits", {400, 300}, {400, 300}, 1, {}},
      {"1 px taller: no bar", {400, 300}, {400, 301}, 1, {}},
      {"2 px taller: a vertical bar", {400, 300}, {380, 302}, 1, {true, false}},
      {"1 point taller at 2 pixels a point", {400, 300}, {380, 301}, 2, {true, false}},
      {"2 px taller and as wide as the view: both bars", {400, 300}, {400, 302}, 1, {true, true}},
      {"1.4 px is rounded to 1: no bar", {400, 300}, {400, 301.4f}, 1, {}},
      {"the vertical bar makes it too wide", {400, 300}, {390, 400}, 1, {true, true}},
      {"the horizontal bar makes it too tall", {400, 300}, {500, 290}, 1, {true, true}},
      {"wide only", {400, 300}, {500, 200}, 1, {false, true}},
      {"the 430 x 506 dialog in a 447 x 440 window", {447, 440}, {430, 506}, 1, {true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(dialogs::overflow(c.view, c.content, c.ppp), c.want);
  }
}

// States name only what differs from the defaults. The empty state is neither maximized, minimized
// nor sizable, but has its minimize box.
TEST(WindowMenu, EntriesAreEnabledByTheWindowsState) {
  using C = win32::WindowCommand;
  struct Case {
    const char* name;
    win32::WindowState state;
    std::vector<C> enabled;
  } cases[] = {
      {"a normal dialog", {.minimize_box = false}, {C::move, C::close}},
      {"a minimizable dialog", {}, {C::move, C::minimize, C::close}},
      {"the main window",
       {.sizable = true, .maximize_box = true},
       {C::move, C::size, C::minimize, C::maximize, C::close}},
      {"the main window maximized",
       {.zoomed = true, .sizable = true, .maximize_box = true},
       {C::restore, C::minimize, C::close}},
      {"minimized",
       {.iconic = true, .sizable = true, .maximize_box = true},
       {C::restore, C::move, C::maximize, C::close}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<C> enabled;
    const auto entries = win32::window_menu_entries(c.state, std::nullopt);
    // Disabled entries must be listed too, hence six in each state.
    ASSERT_EQ(entries.size(), 6u);
    for (const auto& e : entries)
      if (e.enabled) enabled.push_back(e.command);
    EXPECT_EQ(enabled, c.enabled);
  }
  const auto with_extra =
      win32::window_menu_entries({}, std::string_view("Hide to the notification area"));
  // The extra entry is appended, so the six before it do not shift.
  ASSERT_EQ(with_extra.size(), 7u);
  EXPECT_EQ(with_extra.back().command, C::extra);
  // Pins the number, so that renumbering the commands fails here.
  EXPECT_EQ(static_cast<int>(C::extra), 3600);
}

}  // namespace
