/*
 * Runs the drop window's demo program in a GUI session and checks it from outside, through the
 * lines it prints, its window properties and the colour of its centre pixel. The first test lets
 * the demo drop a text on itself; the second drags from a separate program that pauses between
 * entering and dropping. The demo's lines are consumed in order, so each expectation has to follow
 * the order of printing.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "jvr_test/gui_session.hpp"

namespace {

using namespace std::chrono_literals;

// The demo's next line that starts with `prefix`; none when it ends or goes quiet.
std::optional<std::string> line_starting(jvr_test::Child& demo, std::string_view prefix) {
  // Lines that do not match are thrown away and cannot be asked for later. The 90 seconds apply to
  // each line, not to the whole search.
  for (;;) {
    auto line = demo.read_line(90s);
    if (!line) return std::nullopt;
    if (line->starts_with(prefix)) return line;
  }
}

TEST(DropWindow, TheOffscreenSelfTestDropsItsTextThroughOurTarget) {
  jvr_test::GuiSession session;
  auto demo =
      session.start(DROP_WINDOW_DEMO, {},
                    {{"JVR_OFFSCREEN", "1"}, {"JVR_TEST_DROP", "https://127.0.0.1:8000/a.zip"}});
  EXPECT_EQ(line_starting(*demo, "test drop:"),
            "test drop: https://127.0.0.1:8000/a.zip (effect 1)");
  EXPECT_EQ(line_starting(*demo, "link "), "link https://127.0.0.1:8000/a.zip");
}

TEST(DropWindow, HoverColoursTheWindowMidDragAndTheDropGivesTheLinks) {
  jvr_test::GuiSession session;
  auto demo = session.start(DROP_WINDOW_DEMO, {});
  std::string window;
  // Up to 600 tries with 100 ms between them, so at least a minute for the window to appear.
  for (int i = 0; i < 600 && window.empty(); ++i) {
    window = session.tool("xdotool", {"search", "--name", "^Skerry Download Manager drop target$"});
    if (window.empty()) std::this_thread::sleep_for(100ms);
  }
  ASSERT_FALSE(window.empty()) << "no drop window";
  // The search may print several ids, one per line; the first is used.
  window = window.substr(0, window.find('\n'));
  const auto shot = session.dir() / "shot-Skerry_Download_Manager_drop_target.png";
  // A screenshot that is missing or cannot be read gives an empty string, which matches no colour,
  // so wait_centre simply tries again.
  const auto centre = [&] {
    auto png = jvr_test::read_png(shot);
    return png ? png->hex(png->width / 2, png->height / 2) : std::string();
  };
  const auto wait_centre = [&](const std::string& hex) {
    for (int i = 0; i < 900; ++i) {
      if (centre() == hex) return true;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  };
  ASSERT_TRUE(wait_centre("#f0f0f0")) << "the window's colour is " << centre();
  // A tool window: off the taskbar, of one size.
  const std::string state = session.tool("xprop", {"-id", window, "_NET_WM_STATE"});
  EXPECT_NE(state.find("_NET_WM_STATE_SKIP_TASKBAR"), std::string::npos) << state;
  const std::string hints = session.tool("xprop", {"-id", window, "WM_NORMAL_HINTS"});
  EXPECT_NE(hints.find("program specified minimum size: 56 by 56"), std::string::npos) << hints;
  EXPECT_NE(hints.find("program specified maximum size: 56 by 56"), std::string::npos) << hints;

  // The text holds two links and a plain word. The drag stops after entering until it is sent a
  // newline, which keeps the hover colour on screen long enough to be seen.
  jvr_test::Child drag(XDND_DRAG, {window, "text/plain=https://a/x ftp://b/y word"},
                       {.env = {{"DISPLAY", session.display()}, {"XDND_DRAG_WAIT", "1"}}});
  EXPECT_EQ(drag.read_line(60s), "enter accepted");
  EXPECT_TRUE(wait_centre("#e5f1fb")) << "mid-drag the window's colour is " << centre();
  drag.write_input("\n");
  EXPECT_EQ(drag.read_line(60s), "drop accepted");
  EXPECT_EQ(line_starting(*demo, "link "), "link https://a/x");
  EXPECT_EQ(line_starting(*demo, "link "), "link ftp://b/y");
  EXPECT_TRUE(wait_centre("#f0f0f0")) << "after the drop the window's colour is " << centre();
}

}  // namespace
