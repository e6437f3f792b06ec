// The dialog windows under Xvfb with openbox, through the probe: sizes, placement, window
// level, keys and the close request, growth, the scroll pane and keeping a window on screen.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <regex>
#include <thread>

#include "jvr_test/gui_session.hpp"

namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

// The probe's next line that starts with `prefix`; none when it ends or goes quiet.
std::optional<std::string> line_starting(jvr_test::Child& probe, std::string_view prefix) {
  // Lines with another prefix are read and dropped, so a caller cannot come back for them later.
  // The 90 seconds apply to each line, not to the whole wait.
  for (;;) {
    auto line = probe.read_line(90s);
    if (!line) return std::nullopt;
    if (line->starts_with(prefix)) return line;
  }
}

// Calls `f` repeatedly, so it must bear being run many times; the drag test relies on that to keep
// the pointer moving. `limit` is looked at only between calls, so a slow `f` can overrun it.
template <typename F>
bool until(F&& f, std::chrono::seconds limit = 60s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (f()) return true;
    std::this_thread::sleep_for(100ms);
  }
  // One more try after the limit, for a condition that came true during the last sleep.
  return f();
}

// Read from xwininfo. A number of -1 means that its label was not in the output.
struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
  bool viewable = false;
};

// GoogleTest builds a new fixture for each test, so each has its own session and screen, while the
// cases inside one test share them.
class Dialogs : public ::testing::Test {
 protected:
  explicit Dialogs(std::string screen = "1024x768") : session_(screen) {}

  // Starts the probe with the dialog described in one JSON argument and waits for its "shown"
  // line. An ASSERT needs a function returning void, so the result goes into shown_, which the
  // tests assert before they look for the window. The caller owns the probe and reads the outcome
  // from it.
  std::unique_ptr<jvr_test::Child> open(const Json& dialog,
                                        const std::map<std::string, std::string>& env = {}) {
    auto probe = session_.start(DIALOG_PROBE, {dialog.dump()}, env);
    shown_ = line_starting(*probe, "shown").has_value();
    return probe;
  }

  // The title goes into a regular expression anchored at both ends, so a longer title does not
  // match; special characters in it keep their meaning as a pattern. The result is empty when no
  // window turns up in time.
  std::string window(const std::string& title) {
    std::string id;
    until([&] {
      id = session_.tool("xdotool", {"search", "--name", "^" + title + "$"});
      return !id.empty();
    });
    // Several matches come one to a line, and the first is taken. Without a line break the whole
    // string is kept, an empty one included.
    return id.substr(0, id.find('\n'));
  }

  Geometry geometry(const std::string& id) {
    const std::string out = session_.tool("xwininfo", {"-id", id});
    Geometry g;
    std::smatch m;
    // The match is case-sensitive, so "Width" does not pick up the "Border width" line. A minus
    // sign is accepted, since a window can start left of or above the screen.
    auto number = [&](const char* label) {
      const std::regex re(std::string(label) + R"(:\s+(-?\d+))");
      return std::regex_search(out, m, re) ? std::stoi(m[1]) : -1;
    };
    g.x = number("Absolute upper-left X");
    g.y = number("Absolute upper-left Y");
    g.width = number("Width");
    g.height = number("Height");
    g.viewable = out.find("IsViewable") != std::string::npos;
    return g;
  }

  // Gives xprop's text as it is, and the tests search it for the parts they need.
  std::string prop(const std::string& id, const std::string& name) {
    return session_.tool("xprop", {"-id", id, name});
  }

  jvr_test::GuiSession session_;
  bool shown_ = false;
};

// All three cases use the same title, so each reads its outcome before the next one opens a window
// that the search by title could confuse with it.
TEST_F(Dialogs, AConfirmIsCentredAboveTheMainWindowAndAnswersItsKeys) {
  struct Case {
    const char* name;
    std::vector<std::string> input;  // xdotool key, or wmctrl -c
    const char* outcome;
  } cases[] = {
      {"return", {"key", "Return"}, R"({"outcome":"done","value":null})"},
      {"escape", {"key", "Escape"}, R"({"outcome":"closed"})"},
      {"the close request", {}, R"({"outcome":"closed"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto probe = open({{"window", "confirm"}, {"title", "Delete queue"}, {"text", "Delete it?"}});
    ASSERT_TRUE(shown_);
    const std::string id = window("Delete queue");
    ASSERT_FALSE(id.empty());
    const Geometry g = geometry(id);
    EXPECT_EQ(g.width, 400);
    EXPECT_EQ(g.height, 96);
    const Geometry main = geometry(window("Skerry Download Manager 1.0.10"));
    // Centred within the system frame's estimate.
    EXPECT_NEAR(g.x + g.width / 2, main.x + main.width / 2, 12);
    EXPECT_NEAR(g.y + g.height / 2, main.y + main.height / 2, 24);
    EXPECT_NE(prop(id, "_NET_WM_STATE").find("_NET_WM_STATE_ABOVE"), std::string::npos);
    EXPECT_NE(prop(id, "_NET_WM_STATE").find("_NET_WM_STATE_SKIP_TASKBAR"), std::string::npos);
    // Only checks that an owner is named, which dialog_frame sets through set_owner, not which
    // window it is.
    EXPECT_NE(prop(id, "WM_TRANSIENT_FOR").find("window id"), std::string::npos);
    // A fixed size: the system frame offers no resizing.
    const std::string hints = prop(id, "WM_NORMAL_HINTS");
    // Equal minimum and maximum sizes are how an X11 client tells the window manager that a window
    // cannot be resized.
    EXPECT_NE(hints.find("minimum size: 400 by 96"), std::string::npos) << hints;
    EXPECT_NE(hints.find("maximum size: 400 by 96"), std::string::npos) << hints;
    // The question asked for the focus once it was shown.
    EXPECT_TRUE(until([&] { return session_.tool("xdotool", {"getactivewindow"}) == id + "\n"; }));
    // An empty input stands for the close request, which wmctrl sends to the window as its close
    // button would.
    if (c.input.empty())
      session_.tool("wmctrl", {"-c", "Delete queue"});
    else
      session_.tool("xdotool", c.input);
    // The outcome is the probe's first line that starts as a JSON object; log lines before it are
    // skipped.
    EXPECT_EQ(line_starting(*probe, "{"), c.outcome);
  }
}

// The 96 points of a Confirm already hold three lines, and each further one adds 13, so five lines
// need 96 + 2 * 13 = 122.
TEST_F(Dialogs, WrappedLinesMakeTheWindowTallerFromTheNextFrame) {
  struct Case {
    const char* name;
    Json dialog;
    const char* title;
    int width, height;  // a height below 0 is not checked: the long message wraps
  } cases[] = {
      {"a Confirm of three lines",
       {{"window", "confirm"}, {"title", "Delete queue"}, {"text", "one\ntwo\nthree"}},
       "Delete queue",
       400,
       96},
      {"a Confirm of five lines",
       {{"window", "confirm"}, {"title", "Delete queue"}, {"text", "one\ntwo\nthree\nfour\nfive"}},
       "Delete queue",
       400,
       96 + 26},
      {"a message of 10 characters",
       {{"window", "message"}, {"title", "Notice"}, {"text", "0123456789"}},
       "Notice",
       260,
       80},
      {"a message of 100 characters",
       {{"window", "message"}, {"title", "Notice"}, {"text", std::string(100, 'x')}},
       "Notice",
       480,
       -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto probe = open(c.dialog);
    ASSERT_TRUE(shown_);
    const std::string id = window(c.title);
    // Declared outside the lambda so that a failure can print the last size measured.
    Geometry g;
    // Polled, because the window first opens without the growth and takes its new size in a later
    // frame.
    EXPECT_TRUE(until([&] {
      g = geometry(id);
      return g.width == c.width && (c.height < 0 || g.height == c.height);
    })) << g.width
        << " x " << g.height;
    // Either the key or the close request may end the dialog, so only the arrival of an outcome is
    // checked, not which one.
    session_.tool("xdotool", {"key", "--window", id, "Escape"});
    session_.tool("wmctrl", {"-c", c.title});
    EXPECT_TRUE(line_starting(*probe, "{").has_value());
  }
}

// Both halves turn on keep_on_screen, which serves this window because kept_on_screen lists
// "file-info". It acts on an unmapped window and leaves a minimized one alone.
TEST_F(Dialogs, AHiddenFileInfoWindowIsShownAgainAndAMinimizedOneStays) {
  auto probe = open({{"window", "file-info"}, {"title", "Download File Info"}});
  ASSERT_TRUE(shown_);
  const std::string id = window("Download File Info");
  ASSERT_TRUE(geometry(id).viewable);
  // Unmaps the window from outside the program, which therefore has to notice it by itself.
  session_.tool("xdotool", {"windowunmap", id});
  EXPECT_EQ(line_starting(*probe, "log: window"),
            R"(log: window "Download File Info" was hidden: shown again)");
  // The log line is written before the window is shown again, so its return still has to be waited
  // for.
  EXPECT_TRUE(until([&] { return geometry(id).viewable; }));

  session_.tool("xdotool", {"windowminimize", id});
  ASSERT_TRUE(until([&] { return prop(id, "WM_STATE").find("Iconic") != std::string::npos; }));
  // Past the time after which a hidden window comes back, a minimized one is still minimized.
  std::this_thread::sleep_for(4s);
  // The 4 seconds are well past the 1.5 after which keep_on_screen brings back a hidden window.
  EXPECT_NE(prop(id, "WM_STATE").find("Iconic"), std::string::npos);
  session_.tool("wmctrl", {"-c", "Download File Info"});
  EXPECT_EQ(line_starting(*probe, "{"), R"({"outcome":"closed"})");
}

// The metro theme draws its own caption, so the program has to start the move itself instead of
// leaving it to a system title bar.
TEST_F(Dialogs, DraggingTheDrawnCaptionMovesTheWindow) {
  auto probe = open({{"window", "confirm"},
                     {"title", "Delete queue"},
                     {"text", "Delete it?"},
                     {"theme", "metro"}});
  ASSERT_TRUE(shown_);
  const std::string id = window("Delete queue");
  const Geometry before = geometry(id);
  EXPECT_EQ(before.width, 400);
  EXPECT_EQ(before.height, 96 + 32) << "the drawn caption adds 32";
  // 150 across and 12 down lies within the 32-point caption, clear of the icon at its start and
  // the buttons at its end.
  session_.tool("xdotool",
                {"mousemove", std::to_string(before.x + 150), std::to_string(before.y + 12)});
  session_.tool("xdotool", {"mousedown", "1"});
  // The window manager takes the move over once the program has seen the press: the pointer
  // goes on moving until the window follows it.
  Geometry after;
  EXPECT_TRUE(until([&] {
    session_.tool("xdotool", {"mousemove_relative", "--", "3", "2"});
    after = geometry(id);
    return after.x != before.x || after.y != before.y;
  })) << "still at "
      << after.x << ", " << after.y;
  // Ends the move before the close request is sent.
  session_.tool("xdotool", {"mouseup", "1"});
  session_.tool("wmctrl", {"-c", "Delete queue"});
  EXPECT_TRUE(line_starting(*probe, "{").has_value());
}

TEST_F(Dialogs, TheDrawnCaptionsIconOpensTheWindowMenuAndADoubleClickCloses) {
  auto probe = open({{"window", "confirm"},
                     {"title", "Delete queue"},
                     {"text", "Delete it?"},
                     {"theme", "metro"}});
  ASSERT_TRUE(shown_);
  const std::string id = window("Delete queue");
  const Geometry g = geometry(id);
  // The middle of the 32 by 32 icon box, where the pointer stays for the double click further
  // down.
  session_.tool("xdotool", {"mousemove", std::to_string(g.x + 16), std::to_string(g.y + 16)});
  session_.tool("xdotool", {"click", "1"});
  // The menu is a window of its own, so it is looked up in the dump by its title and not inside
  // the dialog.
  const auto dump = session_.wait_dump([](const Json& d) {
    const Json* menu = jvr_test::GuiSession::window(d, "skerrydownloadmanager menu 0");
    return menu && jvr_test::GuiSession::node(
                       *menu, [](const Json& n) { return n.value("label", "") == "Move"; });
  });
  ASSERT_TRUE(dump.has_value()) << "no window menu with its Move entry";
  session_.tool("xdotool", {"key", "Escape"});
  // Waits for the menu to go, since the clicks that follow are meant for the icon and not for an
  // open popup.
  EXPECT_TRUE(session_.wait_dump([](const Json& d) {
    return !jvr_test::GuiSession::window(d, "skerrydownloadmanager menu 0");
  }));
  // Two clicks 80 ms apart count as a double click, for which system_box returns true instead of
  // opening the menu.
  session_.tool("xdotool", {"click", "--repeat", "2", "--delay", "80", "1"});
  EXPECT_EQ(line_starting(*probe, "{"), R"({"outcome":"closed"})");
}

TEST_F(Dialogs, TheThemesTitleBarShowsTheTitleAndItsCloseButtonCloses) {
  // Drawn active whatever the window manager focused, so the picture is the same each run.
  auto probe = open(
      {{"window", "confirm"}, {"title", "Delete queue"}, {"text", "Delete it?"}, {"theme", "luna"}},
      {{"JVR_TEST_ACTIVE", "1"}});
  ASSERT_TRUE(shown_);
  const std::string id = window("Delete queue");
  const Geometry g = geometry(id);
  ASSERT_EQ(g.width, 400);
  ASSERT_EQ(g.height, 96 + 32);
  // The bar is laid out once its icon, the window menu's box, is in the dump.
  const auto dump = session_.wait_dump([](const Json& d) {
    const Json* w = jvr_test::GuiSession::window(d, "Delete queue");
    return w && jvr_test::GuiSession::node(*w, [](const Json& n) {
             // The label is the one system_box gives the icon's area.
             return n.value("label", "") == "Window menu" &&
                    n["rect"] == Json::array({0, 0, 32, 32});
           });
  });
  ASSERT_TRUE(dump.has_value()) << "no window menu box at the bar's start";
  // The icon picture loads on its own threads: the shot settles on the reference.
  const auto shot = session_.dir() / "shot-Delete_queue.png";
  const auto ref = std::filesystem::path(DIALOG_REFS) / "luna-confirm.png";
  // The comparison runs once more on failure, because until returns a plain bool and the message
  // tells what differed.
  EXPECT_TRUE(until([&] { return jvr_test::matches_reference(shot, ref, DIALOG_KEEP); }, 90s))
      << jvr_test::matches_reference(shot, ref, DIALOG_KEEP).message();
  // Luna's Close cell: 23 points ending 5 before the right edge.
  session_.tool("xdotool",
                {"mousemove", "--window", id, std::to_string(400 - 5 - 12), "16", "click", "1"});
  EXPECT_EQ(line_starting(*probe, "{"), R"({"outcome":"closed"})");
}

// At 480 high the screen is lower than the 506-point dialog, so the size has to be cut to the
// room.
class SmallScreen : public Dialogs {
 protected:
  SmallScreen() : Dialogs("640x480") {}
};

TEST_F(SmallScreen, ATallDialogTakesTheRoomsHeightWithAScrollBarOnItsReadingEnd) {
  struct Case {
    const char* name;
    bool rtl;
    const char* reference;
  } cases[] = {{"left to right", false, "tall-ltr.png"}, {"Arabic", true, "tall-rtl.png"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto probe = open({{"window", "tall"},
                       {"title", "Tall"},
                       {"size", {430, 506}},
                       {"rtl", c.rtl},
                       {"main", {20, 20, 600, 400}}});
    ASSERT_TRUE(shown_);
    const std::string id = window("Tall");
    const Geometry g = geometry(id);
    EXPECT_EQ(g.height, 480 - 40) << "the room's height";
    // The height does not fit, so fit_to_room widens the window by the bar's 17 points and the
    // content keeps its 430.
    EXPECT_EQ(g.width, 430 + 17);
    const auto shot = session_.dir() / "shot-Tall.png";
    EXPECT_TRUE(until([&] { return std::filesystem::exists(shot); }));
    EXPECT_TRUE(jvr_test::matches_reference(shot, std::filesystem::path(DIALOG_REFS) / c.reference,
                                            DIALOG_KEEP));
    session_.tool("wmctrl", {"-c", "Tall"});
    // Waits for the outcome, as the next case opens a window with the same title.
    EXPECT_TRUE(line_starting(*probe, "{").has_value());
  }
}

}  // namespace
