// The notification-area icon in the X tray of trayer under Xvfb: hovering it shows our own
// tooltip window, a right click opens the icon's menu in the program's popup menu where the
// pointer is, and a pick in it reaches the program as its command.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "jvr_test/gui_session.hpp"

namespace {

using jvr_test::GuiSession;
using Json = GuiSession::Json;
using namespace std::chrono_literals;

// The tests find the popups by these window titles, both in the session's dump and through
// xdotool; menu 0 is the top menu, menu 1 its sub-menu.
const std::string kTooltip = "skerrydownloadmanager tray tooltip";
const std::string kMenu0 = "skerrydownloadmanager menu 0";
const std::string kMenu1 = "skerrydownloadmanager menu 1";

// Runs trayer and the demo on the display of one GuiSession and drives them from outside: xdotool
// moves and clicks the pointer, `said` follows what the demo prints, and `window` and `gone` wait
// on the session's dump of windows and nodes.
class TrayGui : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip here keeps the test body from running, but TearDown still runs; the three pointers
    // are null then and their resets do nothing.
    if (jvr_test::find_tool("trayer").empty()) GTEST_SKIP() << "trayer is not installed";
    session_ = std::make_unique<GuiSession>();
    trayer_ = std::make_unique<jvr_test::Child>(
        jvr_test::find_tool("trayer"),
        std::vector<std::string>{"--edge", "top", "--align", "right", "--widthtype", "request",
                                 "--height", "24"},
        jvr_test::Child::Options{.env = {{"DISPLAY", session_->display()}}});
    demo_ = session_->start(TRAY_DEMO, {});
    // The demo prints its icon's log, so this line shows that the tray holds the icon. The window
    // search and the pointer moves below rely on that.
    ASSERT_TRUE(said("tray icon: placed true, held by the shell true"))
        << "the icon was never embedded";
    icon_ =
        first_line(session_->tool("xdotool", {"search", "--name", "^Skerry Download Manager$"}));
    ASSERT_FALSE(icon_.empty());
  }
  void TearDown() override {
    // Both children use the session's display, so the session is the last to go.
    demo_.reset();
    trayer_.reset();
    session_.reset();
  }

  // Reads the demo's lines until one starts with `start`: that line.
  std::optional<std::string> said(const std::string& start) {
    // Lines that do not match are read and lost, so a test must ask for lines in the order the
    // demo prints them. The 90 s limit is checked only between reads, and a read without a line
    // ends the wait at once.
    const auto end = std::chrono::steady_clock::now() + 90s;
    while (std::chrono::steady_clock::now() < end) {
      const auto line = demo_->read_line(30s);
      if (!line) return std::nullopt;
      if (line->starts_with(start)) return line;
    }
    return std::nullopt;
  }
  static std::string first_line(const std::string& s) { return s.substr(0, s.find('\n')); }
  std::optional<Json> window(const std::string& title, const GuiSession::Predicate& pred) {
    // A window that exists but does not satisfy `pred` yet keeps the wait going. The result is the
    // whole dump, so callers look the window up in it again.
    return session_->wait_dump([&](const Json& d) {
      const Json* w = GuiSession::window(d, title);
      return w && pred(*w);
    });
  }
  bool gone(const std::string& title) {
    return session_->wait_dump([&](const Json& d) { return !GuiSession::window(d, title); })
        .has_value();
  }
  // The labels of the menu's entries, top to bottom, and each one's node.
  static std::vector<const Json*> items(const Json& w) {
    // The pointers lead into `w`, so the dump it belongs to must outlive them.
    std::vector<const Json*> out;
    collect(w["nodes"], out);
    return out;
  }
  static void collect(const Json& nodes, std::vector<const Json*>& out) {
    for (const Json& n : nodes) {
      // A node comes before its children, and the search goes on below nodes of other roles, so
      // entries nested in containers are found too.
      if (n["role"] == "menu item") out.push_back(&n);
      collect(n["children"], out);
    }
  }
  static std::vector<std::string> labels(const Json& w) {
    std::vector<std::string> out;
    for (const Json* n : items(w))
      out.push_back((*n)["label"]);
    return out;
  }
  // The X window of the shown popup with that title.
  std::string shown(const std::string& title) {
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < end) {
      // The title is used as a pattern; the anchors at both ends keep it from matching a longer
      // title that contains it.
      const std::string id = first_line(
          session_->tool("xdotool", {"search", "--onlyvisible", "--name", "^" + title + "$"}));
      if (!id.empty()) return id;
      std::this_thread::sleep_for(100ms);
    }
    // An empty id means that no visible window turned up in 60 s; callers check for it before
    // using the id.
    return {};
  }
  // Moves the pointer to the middle of the entry's node in the popup window.
  void point_at(const std::string& window, const Json& node) {
    // The rect is left, top, right, bottom, relative to the popup window as `--window` expects:
    // {10, 40, 110, 60} gives the point 60, 50.
    const Json& r = node["rect"];
    const int x = int((r[0].get<double>() + r[2].get<double>()) / 2);
    const int y = int((r[1].get<double>() + r[3].get<double>()) / 2);
    session_->tool("xdotool",
                   {"mousemove", "--window", window, std::to_string(x), std::to_string(y)});
  }

  std::unique_ptr<GuiSession> session_;
  std::unique_ptr<jvr_test::Child> trayer_;
  std::unique_ptr<jvr_test::Child> demo_;
  std::string icon_;
};

// The order counts, as the test compares the whole list. These eleven and the two entries of the
// limiter's sub-menu make the thirteen.
const std::vector<std::string> kTopEntries = {"Open Skerry Download Manager",
                                              "Add new download",
                                              "Add batch download",
                                              "Add batch download from clipboard",
                                              "Downloads in progress",
                                              "Speed Limiter",
                                              "Scheduler",
                                              "Start main download queue",
                                              "Stop main download queue",
                                              "Options",
                                              "Exit"};

TEST_F(TrayGui, HoveringTheIconShowsItsTooltipInAPopupOfOurs) {
  session_->tool("xdotool", {"mousemove", "--window", icon_, "4", "4"});
  ASSERT_TRUE(window(kTooltip, [](const Json& w) {
    return GuiSession::node(w, [](const Json& n) {
             return n["label"] == "Skerry Download Manager 1.0.10";
           }) != nullptr;
  }));
  // A new text shows in the next tooltip.
  demo_->write_input("tooltip 2 downloads\n");
  // The demo prints this only after set_tooltip has accepted the text, so the check below cannot
  // run ahead of the change. The pointer still rests on the icon.
  ASSERT_TRUE(said("done tooltip"));
  EXPECT_TRUE(window(kTooltip, [](const Json& w) {
    return GuiSession::node(w, [](const Json& n) { return n["label"] == "2 downloads"; }) !=
           nullptr;
  }));
  // The panel is 24 high at the top edge, so y 400 is well clear of the icon.
  session_->tool("xdotool", {"mousemove", "300", "400"});
  EXPECT_TRUE(gone(kTooltip));
}

TEST_F(TrayGui, ARightClickOpensTheThirteenEntriesThereAndAPickIsTheCommand) {
  demo_->write_input("limiter off\n");
  // The demo starts with the limiter on. Waiting for the answer makes sure the menu opened below
  // already has it off, which the tick check at the end depends on.
  ASSERT_TRUE(said("done limiter off"));
  session_->tool("xdotool", {"mousemove", "--window", icon_, "4", "4", "click", "3"});
  // Kept for its coordinates, which are compared with the menu's place further down.
  const auto asked = said("menu ");
  ASSERT_TRUE(asked);
  // Counting the entries makes the wait last until the menu is filled, not just until its window
  // appears.
  const auto top = window(kMenu0, [](const Json& w) { return labels(w).size() == 11; });
  ASSERT_TRUE(top) << "no menu of eleven entries opened";
  EXPECT_EQ(labels(*GuiSession::window(*top, kMenu0)), kTopEntries);
  // The demo shows its tooltip only while the popup menu is closed, so opening the menu must take
  // the tooltip away although the pointer is still on the icon.
  EXPECT_TRUE(gone(kTooltip));
  for (const Json* n : items(*GuiSession::window(*top, kMenu0))) {
    SCOPED_TRACE((*n)["label"].get<std::string>());
    // Exactly one entry is expected to be disabled; the comparison gives false for it and true for
    // the other ten.
    EXPECT_EQ((*n)["enabled"], (*n)["label"] != "Downloads in progress");
  }

  // The menu's corner is where the click was.
  const std::string menu = shown(kMenu0);
  ASSERT_FALSE(menu.empty());
  const std::string geometry = session_->tool("xdotool", {"getwindowgeometry", "--shell", menu});
  int cx = 0, cy = 0;
  ASSERT_EQ(std::sscanf(asked->c_str(), "menu %d %d", &cx, &cy), 2);
  // Reads one NAME=number line of xdotool's output. A missing name gives -1, and a missing HEIGHT
  // or WIDTH then fails its check, as no distance is below zero. With a click at y 10 and a height
  // of 250, a Y from -240 to 260 passes.
  auto field = [&](const std::string& name) {
    const auto at = geometry.find(name + "=");
    return at == std::string::npos ? -1 : std::stoi(geometry.substr(at + name.size() + 1));
  };
  // Placed inside the screen: it opens at the point or leans back from the screen's edge.
  EXPECT_LE(std::abs(field("Y") - cy), field("HEIGHT")) << geometry;
  EXPECT_LE(std::abs(field("X") - cx), field("WIDTH")) << geometry;

  // The limiter's sub-menu holds the last two of the thirteen.
  const Json* limiter = nullptr;
  for (const Json* n : items(*GuiSession::window(*top, kMenu0)))
    if ((*n)["label"] == "Speed Limiter") limiter = n;
  ASSERT_NE(limiter, nullptr);
  // Resting the pointer on the entry is enough to open the sub-menu; no click is sent.
  point_at(menu, *limiter);
  const auto sub = window(kMenu1, [](const Json& w) { return labels(w).size() == 2; });
  ASSERT_TRUE(sub) << "the limiter's sub-menu did not open";
  const Json& sub_window = *GuiSession::window(*sub, kMenu1);
  EXPECT_EQ(labels(sub_window), (std::vector<std::string>{"Turn on", "Turn off"}));
  // The tick is on the limiter's state.
  EXPECT_TRUE((*items(sub_window)[0])["selected"].is_null());
  EXPECT_EQ((*items(sub_window)[1])["selected"], true);
  const std::string sub_menu = shown(kMenu1);
  ASSERT_FALSE(sub_menu.empty());
  // A copy of the node, independent of the dump it came from.
  const Json turn_off = *items(sub_window)[1];
  point_at(sub_menu, turn_off);
  session_->tool("xdotool", {"click", "1"});
  // The command must arrive as LimiterOff, and the pick must also close the top menu.
  EXPECT_TRUE(said("chosen LimiterOff"));
  EXPECT_TRUE(gone(kMenu0));
}

}  // namespace
