/*
 * Runs the drop window in a real GUI session and checks it from outside, by the lines a demo
 * program prints, the tools xdotool and xprop, and the pictures the session directory receives.
 * The first two tests drive the demo: one through a drop text given in its environment, one
 * through a separate drag program that is held mid-drag. The last starts the whole application
 * with a prepared list file and compares its drop window with a reference picture. Windows and
 * pictures appear in their own time, so each check on them polls until a limit.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "jvr_test/gui_session.hpp"
#include "jvr_test/temp_dir.hpp"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The demo's next line that starts with `prefix`; none when it ends or goes quiet.
std::optional<std::string> line_starting(jvr_test::Child& demo, std::string_view prefix) {
  // Lines without the prefix are read and dropped, so callers must ask for lines in the order the
  // demo prints them. The 90 seconds apply to each line, not to the whole search.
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
  // 600 tries with 100 ms between them give the window at least a minute to appear.
  for (int i = 0; i < 600 && window.empty(); ++i) {
    window = session.tool("xdotool", {"search", "--name", "^Skerry Download Manager drop target$"});
    if (window.empty()) std::this_thread::sleep_for(100ms);
  }
  ASSERT_FALSE(window.empty()) << "no drop window";
  // xdotool prints one window id a line and the first is kept. Without a newline find gives npos,
  // and substr keeps the whole text.
  window = window.substr(0, window.find('\n'));
  const auto shot = session.dir() / "shot-Skerry_Download_Manager_drop_target.png";
  // Between the edge and the picture the window's own colour shows.
  const auto ground = [&] {
    // A picture that can't be read yet gives an empty string, which equals no colour, so
    // wait_ground goes on polling.
    auto png = jvr_test::read_png(shot);
    return png ? png->hex(4, png->height / 2) : std::string();
  };
  const auto wait_ground = [&](const std::string& hex) {
    for (int i = 0; i < 900; ++i) {
      if (ground() == hex) return true;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  };
  // The resting colour must be seen before the drag starts, or the later change would not show
  // that hovering caused it.
  ASSERT_TRUE(wait_ground("#f0f0f0")) << "the window's colour is " << ground();
  // A tool window: off the taskbar, of one size.
  const std::string state = session.tool("xprop", {"-id", window, "_NET_WM_STATE"});
  EXPECT_NE(state.find("_NET_WM_STATE_SKIP_TASKBAR"), std::string::npos) << state;
  const std::string hints = session.tool("xprop", {"-id", window, "WM_NORMAL_HINTS"});
  EXPECT_NE(hints.find("program specified minimum size: 56 by 56"), std::string::npos) << hints;
  EXPECT_NE(hints.find("program specified maximum size: 56 by 56"), std::string::npos) << hints;

  // The drag program gets the wait setting and then a newline from the test. The hover colour is
  // checked between its two output lines, while the drag is still over the window.
  jvr_test::Child drag(XDND_DRAG, {window, "text/plain=https://a/x ftp://b/y word"},
                       {.env = {{"DISPLAY", session.display()}, {"XDND_DRAG_WAIT", "1"}}});
  EXPECT_EQ(drag.read_line(60s), "enter accepted");
  EXPECT_TRUE(wait_ground("#e5f1fb")) << "mid-drag the window's colour is " << ground();
  drag.write_input("\n");
  EXPECT_EQ(drag.read_line(60s), "drop accepted");
  // Of the three words dragged, the two with a scheme are expected as links, in the order of the
  // text.
  EXPECT_EQ(line_starting(*demo, "link "), "link https://a/x");
  EXPECT_EQ(line_starting(*demo, "link "), "link ftp://b/y");
  EXPECT_TRUE(wait_ground("#f0f0f0")) << "after the drop the window's colour is " << ground();
}

// The program itself, started with the drop window on in its list file: the window shows the
// program's picture.
TEST(DropWindow, TheProgramsDropWindowShowsItsPicture) {
  jvr_test::GuiSession session;
  jvr_test::TempDir home;
  const fs::path data = home / "data";
  fs::create_directories(data);
  const nlohmann::json settings = {
      {"window", {20, 20, 900, 560}}, {"language", "en"}, {"drop_target", true}};
  // The temporary stream closes at the end of this statement, so the whole file is on disk before
  // the program starts.
  std::ofstream(data / "downloads.json") << nlohmann::json{
      {"version", 2},
      {"next_id", 1},
      {"items", nlohmann::json::array()},
      {"settings", settings}}.dump();
  // The home, config and data directories all lie in the temporary one, which keeps the run away
  // from the settings of the user who runs the tests.
  auto program = session.start(JVR_APP_PROGRAM, {},
                               {{"HOME", home.path().string()},
                                {"XDG_CONFIG_HOME", (home / "config").string()},
                                {"XDG_DATA_HOME", (home / "share").string()},
                                {"JVR_DATA_DIR", data.string()},
                                {"JVR_KEYCHAIN_SERVICE", "JVR-test-drop-window"}});
  const auto shot = session.dir() / "shot-Skerry_Download_Manager_drop_target.png";
  const fs::path ref = fs::path(DROP_REFS) / "drop-window-classic.png";
  // The picture loads after the window's first frames; its frame is blue, the window grey.
  const auto pictured = [&] {
    // Blue must exceed red by more than 60. The resting ground #f0f0f0 differs by 0 and the hover
    // colour #e5f1fb by 251 - 229 = 22, so neither counts as the picture.
    const auto png = jvr_test::read_png(shot);
    if (!png) return false;
    for (std::uint32_t y = 0; y < png->height; ++y)
      for (std::uint32_t x = 0; x < png->width; ++x)
        if (const auto p = png->at(x, y); p[2] > p[0] + 60) return true;
    return false;
  };
  ASSERT_TRUE(jvr_test::until(pictured)) << "the drop window never showed the picture";
  ::testing::AssertionResult last = ::testing::AssertionFailure();
  // Each try stores its result in `last`, so a failure reports the final comparison and not just a
  // timeout.
  jvr_test::until(
      [&] { return bool(last = jvr_test::matches_reference(shot, ref, fs::path(DROP_KEEP))); });
  EXPECT_TRUE(last);
  // SIGTERM must lead to an orderly exit with code 0, not to death by the signal.
  program->kill(SIGTERM);
  EXPECT_EQ(program->wait(60s), 0);
}

}  // namespace
