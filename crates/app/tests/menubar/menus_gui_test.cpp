// The main window's menus in the menus probe under Xvfb and openbox: the menu bar's keys, the
// popups' entries in the accessibility dump, and the Find window.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>

#include "../gui/titles.hpp"
#include "jvr_test/gui_session.hpp"

namespace {

using jvr_test::GuiSession;
using Json = GuiSession::Json;
using namespace std::chrono_literals;

// Has to equal the title the probe gives its root window. It is used both as an anchored xdotool
// name pattern and as the window key in the dump.
const std::string kMenusProbe = "menus-probe";
using program_test::kMenu0;
const std::string kFind = "Find file";

// One GUI session serves the whole suite, but each test gets its own data directory and its own
// probe process. So every test begins with no command run, no menu open and the default columns.
class MenusProbe : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { session_ = new GuiSession(); }
  static void TearDownTestSuite() {
    delete session_;
    session_ = nullptr;
  }

  // The order matters: the first frame must be out before the window can be searched for, and the
  // window id is needed before it can be activated. A failed ASSERT here keeps the test body from
  // running.
  void SetUp() override {
    program_ = session_->start(MENUS_PROBE, {"--data", data_.path().string()});
    ASSERT_TRUE(note("open: none")) << "the probe drew no frame";
    // xdotool prints one id per line, so only the first is kept. The pid keeps a window of the
    // same title from another process out of the result.
    window_ =
        first_line(session_->tool("xdotool", {"search", "--pid", std::to_string(program_->pid()),
                                              "--name", "^" + kMenusProbe + "$"}));
    ASSERT_FALSE(window_.empty());
    bool focused = false;
    // Later keys are sent without a window id and go to whatever has the focus, so the test can't
    // begin without it. Activation is tried up to six times, with a wait of up to 15 seconds after
    // each.
    for (int i = 0; i < 6 && !focused; ++i) {
      session_->tool("xdotool", {"windowactivate", "--sync", window_});
      focused = session_
                    ->wait_dump(
                        [](const Json& d) {
                          // Focus is read from the program's own dump, so it counts once the probe
                          // itself knows of it, not merely when xdotool returns.
                          const Json* w = GuiSession::window(d, kMenusProbe);
                          return w && (*w)["focused"] == true;
                        },
                        15s)
                    .has_value();
    }
    ASSERT_TRUE(focused) << "the probe never got the focus";
  }

  // Without a newline, find gives npos and the whole string comes back; empty output stays empty,
  // which callers read as "no window".
  static std::string first_line(const std::string& s) { return s.substr(0, s.find('\n')); }
  // The X window of that title once it is on the screen; empty when it never shows.
  std::string mapped(const std::string& title) {
    // 600 rounds with 100 ms between them give at least 60 seconds, plus the time the xdotool
    // calls take.
    for (int i = 0; i < 600; ++i) {
      const std::string id = first_line(
          session_->tool("xdotool", {"search", "--onlyvisible", "--name", "^" + title + "$"}));
      if (!id.empty()) return id;
      std::this_thread::sleep_for(100ms);
    }
    return {};
  }
  // The whole label must match, so "selected: 2" is not satisfied by "selected: 2 3".
  static bool has_label(const Json& w, const std::string& label) {
    return GuiSession::node(w, [&](const Json& n) { return n["label"] == label; }) != nullptr;
  }
  // Waits for a dump in which the window exists and the predicate holds. A dump without the window
  // counts as "not yet", so the predicate can take a reference and needs no null check.
  std::optional<Json> dump(const GuiSession::Predicate& pred,
                           const std::string& title = kMenusProbe) {
    return session_->wait_dump([&](const Json& d) {
      const Json* w = GuiSession::window(d, title);
      return w && pred(*w);
    });
  }
  // It waits for the text but does not ask for a change: a note that already reads so passes at
  // once. Where nothing is meant to change, send the key with key_seen first.
  bool note(const std::string& text) {
    return dump([&](const Json& w) { return has_label(w, text); }).has_value();
  }
  // This also holds for a window that was never opened, so check that it was there beforehand.
  bool gone(const std::string& title) {
    return session_->wait_dump([&](const Json& d) { return !GuiSession::window(d, title); })
        .has_value();
  }
  // The probe counts key presses: once the count moved past `keys`, the key was seen.
  std::string keys_now() {
    std::string out;
    dump([&](const Json& w) {
      const Json* n = GuiSession::node(w, [](const Json& n) {
        // The type is tested first because get<std::string>() throws on a label that is not a
        // string. The space in "keys " keeps the separate "key: " note from matching.
        return n["label"].is_string() && n["label"].get<std::string>().starts_with("keys ");
      });
      if (n) out = (*n)["label"].get<std::string>();
      return n != nullptr;
    });
    return out;
  }
  // Presses the keys and waits until the probe has seen a press after them.
  void key_seen(const std::string& keys) {
    // The count is read before the press; read afterwards, it might already include the key and
    // the wait would have nothing to see.
    const std::string before = keys_now();
    key(keys);
    ASSERT_TRUE(dump([&](const Json& w) {
      const Json* n = GuiSession::node(w, [](const Json& n) {
        return n["label"].is_string() && n["label"].get<std::string>().starts_with("keys ");
      });
      return n && (*n)["label"] != before;
    }));
  }
  void key(const std::string& keys) {
    // No window is named, so the keys go to the focused one. --clearmodifiers lifts modifiers that
    // are still held, so they don't mix into the combination.
    session_->tool("xdotool", {"key", "--clearmodifiers", keys});
  }
  static GuiSession* session_;
  // Members are destroyed in reverse order, so the child's handle goes before the directory the
  // child was given.
  jvr_test::TempDir data_;
  std::unique_ptr<jvr_test::Child> program_;
  std::string window_;
};

GuiSession* MenusProbe::session_ = nullptr;

TEST_F(MenusProbe, AltAloneOpensTasksWithItsFirstEntryLit) {
  key("alt");
  ASSERT_TRUE(note("open: menu-0"));
  // Left and Right move along the bar, round its ends.
  key("Left");
  // The bar has five menus, 0 to 4: Left from 0 wraps to 4, and Right from 4 wraps back to 0.
  EXPECT_TRUE(note("open: menu-4"));
  key("Right");
  EXPECT_TRUE(note("open: menu-0"));
  key("Right");
  EXPECT_TRUE(note("open: menu-1"));
  key("Escape");
  EXPECT_TRUE(note("open: none"));
  // The note speaks of the bar's state and this of the popup's window. Both have to settle before
  // Alt is pressed again.
  EXPECT_TRUE(gone(kMenu0));
  // The first entry is lit: Enter runs it.
  key("alt");
  ASSERT_TRUE(note("open: menu-0"));
  key("Return");
  EXPECT_TRUE(note("command: AddUrl"));
  EXPECT_TRUE(note("open: none"));
}

TEST_F(MenusProbe, AccessLettersAndF10) {
  key("alt+d");
  ASSERT_TRUE(note("open: menu-2"));
  key("Escape");
  ASSERT_TRUE(note("open: none"));
  // Shift+F10 must leave the bar shut, so there is no new note to wait for. key_seen makes sure
  // the check below looks at a frame after the press.
  key_seen("shift+F10");
  EXPECT_TRUE(note("open: none"));
  key("F10");
  EXPECT_TRUE(note("open: menu-0"));
}

TEST_F(MenusProbe, ShortcutsWaitWhileAMenuIsOpen) {
  key("alt");
  ASSERT_TRUE(note("open: menu-0"));
  // The open menu has to swallow Ctrl+N. The same keys run AddUrl once the menu is closed, which
  // shows that the shortcut itself works.
  key_seen("ctrl+n");
  EXPECT_TRUE(note("open: menu-0"));
  EXPECT_TRUE(note("command: none"));
  key("Escape");
  ASSERT_TRUE(note("open: none"));
  key("ctrl+n");
  EXPECT_TRUE(note("command: AddUrl"));
}

TEST_F(MenusProbe, AMenuCommandRuns) {
  key("alt+d");
  ASSERT_TRUE(note("open: menu-2"));
  key("a");  // "Select &all"
  EXPECT_TRUE(note("command: SelectAll"));
  EXPECT_TRUE(note("selected: 1 2 3"));
  EXPECT_TRUE(note("open: none"));
}

// Turned on and straight back off: the second change may come before the spacing between two
// saves of the list has passed, and reaches the file by a later save all the same.
TEST_F(MenusProbe, TheSpeedLimiterIsTurnedOnAndOffFromItsSubMenu) {
  const auto list = data_.path() / "downloads.json";
  const auto limiter_in_list = [&](bool want) {
    for (int i = 0; i < 600; ++i) {
      // The file is opened anew each round, since the probe may rewrite it between two reads.
      std::ifstream in(list);
      // With exceptions off, a missing or half-written file gives a discarded value, and the loop
      // simply tries again.
      const Json j = Json::parse(in, nullptr, false);
      if (!j.is_discarded() && j.contains("settings") && j["settings"]["speed_limit_on"] == want)
        return true;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  };
  struct Step {
    const char* key;  // in the "Speed &Limiter" sub-menu
    const char* command;
    bool on;
  };
  for (const Step& step : {Step{"n", "command: LimiterOn", true},       // "Turn o&n"
                           Step{"f", "command: LimiterOff", false}}) {  // "Turn of&f"
    SCOPED_TRACE(step.command);
    // Both steps start from a closed menu: Alt+D opens Downloads, "l" its sub-menu, and the last
    // letter runs the entry.
    key("alt+d");
    ASSERT_TRUE(note("open: menu-2"));
    key("l");
    key(step.key);
    ASSERT_TRUE(note(step.command));
    // Waiting here for the "on" save makes the "off" step follow closely after it, which is what
    // brings the spacing between saves into play.
    EXPECT_TRUE(limiter_in_list(step.on)) << "the list file never had the limiter so";
  }
}

TEST_F(MenusProbe, RowAndColumnMenus) {
  // Rows start at y 44 and are 20 high, so y 74 falls in the second one (64 to 84), b.pdf. Button
  // 3 is the right button.
  session_->tool("xdotool", {"mousemove", "--window", window_, "40", "74", "click", "3"});
  ASSERT_TRUE(dump(
      [](const Json& w) {
        return has_label(w, "Open") && has_label(w, "Open with...") &&
               has_label(w, "Move/Rename") && has_label(w, "Add to queue") &&
               has_label(w, "On Double click") && has_label(w, "Properties");
      },
      kMenu0))
      << "the row menu showed no row entries";
  key("Escape");
  // The column menu opens under the same window title, so the row menu must be gone first or the
  // next check could look at the old popup.
  ASSERT_TRUE(gone(kMenu0));

  // y 30 lies inside the header strip, which runs from 22 to 42.
  session_->tool("xdotool", {"mousemove", "--window", window_, "40", "30", "click", "3"});
  ASSERT_TRUE(dump([](const Json& w) { return has_label(w, "Size"); }, kMenu0));
  const std::string menu = mapped(kMenu0);
  ASSERT_FALSE(menu.empty());
  // The third entry, "Size": 3 points of edge and two rows of 22 above it.
  session_->tool("xdotool", {"mousemove", "--window", menu, "30", "58", "click", "1"});
  EXPECT_TRUE(note("command: ToggleColumn(2)"));
  // Only the third flag drops to 0, matching index 2 in the command.
  EXPECT_TRUE(note("visible: 1 1 0 1 1 1 1 1 1 1 1 1 1"));
}

TEST_F(MenusProbe, FindSelectsTheMatchOrSaysItFoundNone) {
  key("ctrl+f");
  // The predicate accepts anything, so this waits only for the window to appear in the dump;
  // mapped() then waits for it on the screen.
  ASSERT_TRUE(dump([](const Json&) { return true; }, kFind)) << "no Find window";
  std::string id = mapped(kFind);
  ASSERT_FALSE(id.empty());
  const std::string geometry = session_->tool("xdotool", {"getwindowgeometry", "--shell", id});
  // The newline is part of the search, so a width such as 3450 would not match.
  EXPECT_NE(geometry.find("WIDTH=345\n"), std::string::npos) << geometry;
  EXPECT_NE(geometry.find("HEIGHT=241\n"), std::string::npos) << geometry;
  // Three outcomes: no button, disabled, enabled. Comparing an empty optional with false gives
  // false, so a missing button is not taken for a disabled one.
  const auto find_enabled = [](const Json& w) -> std::optional<bool> {
    const Json* b = GuiSession::node(
        w, [](const Json& n) { return n["label"] == "Find" && n["role"] == "button"; });
    if (!b) return std::nullopt;
    return (*b)["enabled"].get<bool>();
  };
  // With no query typed yet, there is nothing to find.
  EXPECT_TRUE(dump([&](const Json& w) { return find_enabled(w) == false; }, kFind));

  session_->tool("xdotool", {"windowactivate", "--sync", id});
  session_->tool("xdotool", {"type", "--delay", "50", "b.pdf"});
  ASSERT_TRUE(dump([&](const Json& w) { return find_enabled(w) == true; }, kFind));
  key("Return");
  // 2 is the id of b.pdf.
  EXPECT_TRUE(note("selected: 2"));
  EXPECT_TRUE(gone(kFind));

  session_->tool("xdotool", {"windowactivate", "--sync", window_});
  key("ctrl+f");
  ASSERT_TRUE(dump([](const Json&) { return true; }, kFind));
  // The first Find window has closed, so its id is of no use and the new window's must be looked
  // up.
  id = mapped(kFind);
  ASSERT_FALSE(id.empty());
  session_->tool("xdotool", {"windowactivate", "--sync", id});
  // The last query comes back; it is replaced.
  key("ctrl+a");
  session_->tool("xdotool", {"type", "--delay", "50", "zzz"});
  ASSERT_TRUE(dump([&](const Json& w) { return find_enabled(w) == true; }, kFind));
  key("Return");
  EXPECT_TRUE(note("notice: Cannot find \"zzz\""));
  // A search without a match leaves the earlier selection alone.
  EXPECT_TRUE(note("selected: 2"));
}

}  // namespace
