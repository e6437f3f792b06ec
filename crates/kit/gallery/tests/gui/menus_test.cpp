// Menus and drop-down lists in the real program: the gallery's "menus" and "dropdowns" pages
// under Xvfb and openbox, driven by xdotool and seen through xprop, the window geometry, the
// accessibility dump and the screenshots.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "jvr_test/gui_session.hpp"

namespace {

using jvr_test::GuiSession;
using Json = GuiSession::Json;
using namespace std::chrono_literals;

// The title finds the window in the dump and, between ^ and $, on the X server. All three titles
// end up in an xdotool regular expression, so a character with a special meaning there would
// change what is matched.
const std::string kTitle = "winui-gallery";
// The number is the depth: a menu, or the list of a drop-down, opens as 0, and the sub-menu opened
// from it as 1.
const std::string kMenu0 = "skerrydownloadmanager menu 0";
const std::string kMenu1 = "skerrydownloadmanager menu 1";

// Position and size as xdotool prints them. All four are 0 when no window was shown, and a single
// field is -1 when its line was absent from the output.
struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
};

// One GUI session serves the whole suite, while each test starts its own gallery in it. Most
// helpers wait on the accessibility dump instead of sleeping, so a step goes on only once the
// program has reported the state it needs.
class Menus : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { session_ = new GuiSession(); }
  static void TearDownTestSuite() {
    delete session_;
    session_ = nullptr;
  }

  // Returns void because the ASSERT macros need it. On success window_ holds the id of the new
  // window and the gallery has the focus, which key() depends on.
  void start(const std::vector<std::string>& args) {
    // The old program goes first: in the assignment below the right side runs before the old Child
    // is released, so two galleries would otherwise be alive at once.
    program_.reset();
    program_ = session_->start(WINUI_GALLERY, args);
    // This label doubles as the sign of a first frame, so the search for the window below starts
    // only after the program has drawn.
    ASSERT_TRUE(dump([](const Json& w) { return has_label(w, "zoom 100 changes 0"); }))
        << "the gallery drew no frame";
    // This program's window: the one before it may not be gone from the server yet.
    window_ =
        first_line(session_->tool("xdotool", {"search", "--pid", std::to_string(program_->pid()),
                                              "--name", "^" + kTitle + "$"}));
    ASSERT_FALSE(window_.empty());
    // The window manager may pass over an activation that comes while it maps the window.
    bool focused = false;
    // Up to six activations, each with up to 15 seconds to show in the dump, so about a minute and
    // a half at worst. The loop ends at the first dump that reports the focus.
    for (int i = 0; i < 6 && !focused; ++i) {
      session_->tool("xdotool", {"windowactivate", "--sync", window_});
      focused = session_
                    ->wait_dump(
                        [](const Json& d) {
                          const Json* w = GuiSession::window(d, kTitle);
                          return w && (*w)["focused"] == true;
                        },
                        15s)
                    .has_value();
    }
    ASSERT_TRUE(focused) << "the gallery never got the focus";
  }
  // Without a newline, find gives npos and substr returns the whole string, so empty output stays
  // empty and can be tested with empty().
  static std::string first_line(const std::string& s) { return s.substr(0, s.find('\n')); }

  // Waits until the titled window is in the dump and satisfies the predicate. It hands back the
  // whole dump, not the window, so callers look the window up again in the result.
  std::optional<Json> dump(const GuiSession::Predicate& pred, const std::string& title = kTitle) {
    return session_->wait_dump([&](const Json& d) {
      const Json* w = GuiSession::window(d, title);
      return w && pred(*w);
    });
  }
  // The first dump in which no window has the title.
  bool gone(const std::string& title) {
    // Also true for a window that never appeared, so the tests first make sure the popup was
    // there.
    return session_->wait_dump([&](const Json& d) { return !GuiSession::window(d, title); })
        .has_value();
  }
  // Drawn by the program and mapped on the screen.
  bool shown(const std::string& title) {
    // The dump comes from the program and the search from the X server, and one can be ahead of
    // the other; both have to agree before xdotool or xprop can use the window.
    if (!dump([](const Json&) { return true; }, title)) return false;
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < end) {
      if (!windows(title).empty()) return true;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }
  // The whole label must be equal: "open: bar-1" does not match a node labelled "open: bar-10".
  static bool has_label(const Json& w, const std::string& label) {
    return GuiSession::node(w, [&](const Json& n) { return n["label"] == label; }) != nullptr;
  }
  // The tests expect "outcome 1" with a command number when an item was chosen, and "outcome 2 cmd
  // 0" when the menu closed without a choice.
  bool outcome(const std::string& text) {
    return dump([&](const Json& w) { return has_label(w, text); }).has_value();
  }
  // No window is named, so the key goes to whichever has the focus. That stays the gallery while a
  // menu is open, since the popup does not take the focus.
  void key(const std::string& keys) {
    session_->tool("xdotool", {"key", "--clearmodifiers", keys});
  }
  // The point is relative to the gallery's window, even when a popup lies over it.
  void click(int x, int y) {
    session_->tool("xdotool", {"mousemove", "--window", window_, std::to_string(x),
                               std::to_string(y), "click", "1"});
  }
  std::vector<std::string> windows(const std::string& title) {
    const std::string out =
        session_->tool("xdotool", {"search", "--onlyvisible", "--name", "^" + title + "$"});
    std::vector<std::string> ids;
    // For "12\n34\n" the loop takes "12", moves to 3, takes "34", moves to 6 and stops at the
    // size. Empty lines are skipped.
    for (std::size_t at = 0; at < out.size();) {
      const std::size_t end = out.find('\n', at);
      if (end > at) ids.push_back(out.substr(at, end - at));
      // A last line without a newline ends the loop here; adding 1 to npos would wrap to 0 and
      // start over for ever.
      if (end == std::string::npos) break;
      at = end + 1;
    }
    return ids;
  }
  // The geometry of the first shown window of the title.
  Geometry geometry(const std::string& title) {
    const auto ids = windows(title);
    // Zeros make the caller's comparison fail, where indexing an empty list would be undefined.
    if (ids.empty()) return {};
    const std::string s = session_->tool("xdotool", {"getwindowgeometry", "--shell", ids[0]});
    auto field = [&](const std::string& name) {
      const auto at = s.find(name + "=");
      // stoi stops at the newline, so "HEIGHT=81\n" gives 81.
      return at == std::string::npos ? -1 : std::stoi(s.substr(at + name.size() + 1));
    };
    return {field("X"), field("Y"), field("WIDTH"), field("HEIGHT")};
  }
  ::testing::AssertionResult matches(const std::string& shot, const std::string& name) {
    // The first name is a screenshot in the session's directory, the second a reference without
    // its .png ending.
    return jvr_test::matches_reference(session_->dir() / shot,
                                       std::filesystem::path(GALLERY_REFS) / (name + ".png"),
                                       std::filesystem::path(GALLERY_KEEP));
  }

  static GuiSession* session_;
  std::unique_ptr<jvr_test::Child> program_;
  std::string window_;
};

GuiSession* Menus::session_ = nullptr;

// Points in the gallery's window that open the menus "short" and "full". On the mirrored page, 400
// wide, the same button is at 400 - x: 50 becomes 350.
constexpr int kShortButton[] = {50, 50};
constexpr int kFullButton[] = {170, 50};

TEST_F(Menus, APopupIsOneUnfocusedPopupMenuWindow) {
  start({"--page", "menus"});
  click(kShortButton[0], kShortButton[1]);
  ASSERT_TRUE(dump([](const Json& w) { return has_label(w, "open: short"); }));
  ASSERT_TRUE(dump([](const Json& w) { return w["focused"] == false; }, kMenu0));
  EXPECT_EQ(windows(kMenu0).size(), 1u);
  EXPECT_EQ(geometry(kMenu0).height, 81);  // 3 + 3 rows of 22 + a separator of 9 + 3
  const std::string props = session_->tool("xprop", {"-id", windows(kMenu0)[0]});
  EXPECT_NE(props.find("_NET_WM_WINDOW_TYPE_POPUP_MENU"), std::string::npos) << props;
  EXPECT_NE(props.find("_NET_WM_STATE_SKIP_TASKBAR"), std::string::npos) << props;
  EXPECT_NE(props.find("JVR.popup(CARDINAL) = 1"), std::string::npos) << props;
  // Asks the X server itself, so the check does not rest on what the program says about its own
  // focus.
  EXPECT_EQ(first_line(session_->tool("xdotool", {"getwindowfocus"})), window_);

  // Pointer use alone makes no mirror.
  session_->tool("xdotool", {"mousemove", "--window", windows(kMenu0)[0], "30", "14"});
  auto d = dump([](const Json&) { return true; });
  ASSERT_TRUE(d);
  EXPECT_EQ(GuiSession::node(*GuiSession::window(*d, kTitle),
                             [](const Json& n) { return n["role"] == "menu"; }),
            nullptr);

  key("Down");
  d = dump([](const Json& w) {
    const Json* focused = GuiSession::node(w, [](const Json& n) { return n["focused"] == true; });
    return focused && !(*focused)["active_descendant"].is_null();
  });
  ASSERT_TRUE(d) << "the focused node names no active descendant";
  const Json& w = *GuiSession::window(*d, kTitle);
  const Json* focused = GuiSession::node(w, [](const Json& n) { return n["focused"] == true; });
  // active_descendant holds only an id; the lit item is found by a second search of the same dump.
  const Json* lit = GuiSession::node(
      w, [&](const Json& n) { return n["id"] == (*focused)["active_descendant"]; });
  ASSERT_NE(lit, nullptr);
  EXPECT_EQ((*lit)["role"], "menu item");

  key("Down");
  key("Return");
  EXPECT_TRUE(outcome("outcome 1 cmd 2 from short"));
  EXPECT_TRUE(gone(kMenu0));
}

TEST_F(Menus, EscapeInASubMenuClosesOnlyTheSubMenu) {
  start({"--page", "menus"});
  click(kFullButton[0], kFullButton[1]);
  ASSERT_TRUE(shown(kMenu0));
  key("b");  // "Sort &by"
  ASSERT_TRUE(shown(kMenu1));
  key("Escape");
  // The sub-menu has to be gone before the next checks, or they would pass while Escape was still
  // being handled.
  ASSERT_TRUE(gone(kMenu1));
  EXPECT_TRUE(dump([](const Json& w) { return has_label(w, "open: full"); }));
  EXPECT_FALSE(windows(kMenu0).empty());
  key("Right");
  ASSERT_TRUE(shown(kMenu1));
  key("z");  // "Si&ze" inside the sub-menu
  // The outcome names the menu that was opened, "full", though the item belongs to its sub-menu.
  EXPECT_TRUE(outcome("outcome 1 cmd 11 from full"));
}

TEST_F(Menus, MenusStayInsideTheWorkArea) {
  // The screen is 1024 × 768 and openbox keeps no panel; asked 24 points left of the right
  // edge, both the menu and its sub-menu have to open leftwards.
  start({"--page", "menus", "--menu-at", "1000x100"});
  click(kFullButton[0], kFullButton[1]);
  ASSERT_TRUE(shown(kMenu0));
  key("b");
  ASSERT_TRUE(shown(kMenu1));
  const Geometry menu = geometry(kMenu0), sub = geometry(kMenu1);
  // The menu's right edge lies on the asked point: a width of 200 would give x 800.
  EXPECT_EQ(menu.x, 1000 - menu.width);
  // The sub-menu overlaps its parent by 4: with the menu at 800 and a sub-menu 150 wide, it starts
  // at 654 and ends at 804.
  EXPECT_EQ(sub.x, menu.x - sub.width + 4);
  program_.reset();

  // Right to left, a menu opens leftwards from the point.
  start({"--page", "menus", "--rtl", "--menu-at", "600x100"});
  // The button is mirrored, but --menu-at is a point on the screen and is not.
  click(400 - kShortButton[0], kShortButton[1]);
  ASSERT_TRUE(shown(kMenu0));
  const Geometry leftwards = geometry(kMenu0);
  EXPECT_EQ(leftwards.x, 600 - leftwards.width);
  program_.reset();

  start({"--page", "menus", "--menu-at", "100x740"});
  click(kShortButton[0], kShortButton[1]);
  ASSERT_TRUE(shown(kMenu0));
  const Geometry above = geometry(kMenu0);
  // Opened downwards, 81 from 740 would reach 821, past the screen's 768. The menu opens upwards
  // instead, from 659 to 740, and keeps its x.
  EXPECT_EQ(above.y, 740 - 81);
  EXPECT_EQ(above.x, 100);
}

TEST_F(Menus, APressInTheOwnerOrAnotherProgramClosesTheMenu) {
  start({"--page", "menus"});
  click(kShortButton[0], kShortButton[1]);
  ASSERT_TRUE(shown(kMenu0));
  // A point in the owner away from the menu: it closes with no command.
  click(300, 250);
  EXPECT_TRUE(outcome("outcome 2 cmd 0 from short"));
  EXPECT_TRUE(gone(kMenu0));

  click(kShortButton[0], kShortButton[1]);
  // This round ends with the same outcome text as the first, so the menu has to be seen open again
  // before that text is looked for.
  ASSERT_TRUE(dump([](const Json& w) { return has_label(w, "open: short"); }));
  ASSERT_TRUE(shown(kMenu0));
  // The program needs the session's display to appear beside the gallery. It is a local, so it
  // lives until the test ends.
  jvr_test::Child other(jvr_test::find_tool("xmessage"), {"another program"},
                        {.env = {{"DISPLAY", session_->display()}}});
  std::string id;
  for (int i = 0; i < 600 && id.empty(); ++i) {
    id = first_line(session_->tool("xdotool", {"search", "--onlyvisible", "--name", "^xmessage$"}));
    if (id.empty()) std::this_thread::sleep_for(100ms);
  }
  ASSERT_FALSE(id.empty()) << "xmessage showed no window";
  // No click is made here; activating the other window is enough to close the menu.
  session_->tool("xdotool", {"windowactivate", "--sync", id});
  EXPECT_TRUE(outcome("outcome 2 cmd 0 from short"));
  EXPECT_TRUE(gone(kMenu0));
}

TEST_F(Menus, TheEnglishMenuBarUsesTheFixedHeadings) {
  start({"--page", "menus"});
  auto d = dump([](const Json& w) { return has_label(w, "File"); });
  ASSERT_TRUE(d);
  const Json* file = GuiSession::node(*GuiSession::window(*d, kTitle),
                                      [](const Json& n) { return n["label"] == "File"; });
  // Left, top, right, bottom, with the right edge outside: 74 is the first column not lit, as the
  // pixels below confirm.
  EXPECT_EQ((*file)["rect"], Json::array({42.0, 0.0, 74.0, 20.0}));
  EXPECT_EQ((*file)["has_popup"], true);
  // Under the pointer the heading lights exactly its columns, 42 to 73.
  session_->tool("xdotool", {"mousemove", "--window", window_, "50", "10"});
  // The label shows that a frame has seen the pointer, so the screenshot read next is not one from
  // before the move.
  ASSERT_TRUE(dump([](const Json& w) { return has_label(w, "pointer 50 10"); }));
  const auto png = jvr_test::read_png(session_->shot_path());
  ASSERT_TRUE(png);
  const std::string lit = png->hex(42, 2), bar = png->hex(41, 2);
  EXPECT_NE(lit, bar);
  EXPECT_EQ(png->hex(73, 2), lit);
  EXPECT_EQ(png->hex(74, 2), bar);
  click(50, 10);
  EXPECT_TRUE(dump([](const Json& w) { return has_label(w, "open: bar-1"); }));
  ASSERT_TRUE(shown(kMenu0));
  // Off the headings: a late crossing event of the menu's opening then lights none of them.
  session_->tool("xdotool", {"mousemove", "--window", window_, "300", "200"});
  ASSERT_TRUE(dump([](const Json& w) { return has_label(w, "pointer 300 200"); }));
  key("Right");  // no sub-menu lit: the next heading
  EXPECT_TRUE(dump([](const Json& w) { return has_label(w, "open: bar-2"); }));
}

TEST_F(Menus, DropDownKeysTypeAheadAndAssistiveValues) {
  start({"--page", "dropdowns"});
  key("Tab");
  ASSERT_TRUE(dump([](const Json& w) {
    return GuiSession::node(w, [](const Json& n) {
             return n["value"] == "Apple" && n["focused"] == true;
           }) != nullptr;
  }));
  key("Return");
  key("Down");  // seen after Enter: the list stayed closed and stepped
  ASSERT_TRUE(dump([](const Json& w) { return has_label(w, "fruit Banana"); }));
  // Can be checked without waiting: the step to Banana shows that the Enter before it was already
  // handled.
  EXPECT_TRUE(windows(kMenu0).empty());
  key("alt+Down");
  ASSERT_TRUE(shown(kMenu0));
  key("Escape");
  ASSERT_TRUE(gone(kMenu0));
  key("F4");
  ASSERT_TRUE(shown(kMenu0));
  // The list opens on the current value, Banana, so one step down and Return choose Blueberry.
  key("Down");
  key("Return");
  ASSERT_TRUE(dump([](const Json& w) { return has_label(w, "fruit Blueberry"); }));
  ASSERT_TRUE(gone(kMenu0));

  // Typing finds an item by its first letter (the timed cases are the unit tests').
  key("c");
  ASSERT_TRUE(dump([](const Json& w) { return has_label(w, "fruit Cherry"); }));

  // The value is Cherry at this point, so the label can turn to Apple only through this action.
  session_->act(
      {{"window", kTitle}, {"label", "Fruit"}, {"action", "set-value"}, {"value", "Apple"}});
  EXPECT_TRUE(dump([](const Json& w) { return has_label(w, "fruit Apple"); }));
}

TEST_F(Menus, ClickingTheFaceOfAnOpenListClosesIt) {
  start({"--page", "dropdowns"});
  click(150, 30);
  ASSERT_TRUE(shown(kMenu0));
  // The same point again: the press must close the list and not open it anew.
  click(150, 30);
  ASSERT_TRUE(gone(kMenu0));
  // The list stays closed: a frame later the page still shows no popup.
  key("shift");
  EXPECT_TRUE(dump([](const Json& w) { return has_label(w, "fruit Apple"); }));
  EXPECT_TRUE(windows(kMenu0).empty());
}

TEST_F(Menus, PagesMatchTheirReferences) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    // Where to click to open the popup; the mirrored cases use 400 - x, so 170 becomes 230 and 150
    // becomes 250.
    int x, y;
  } cases[] = {
      {"menus-classic", {"--page", "menus"}, kFullButton[0], kFullButton[1]},
      {"menus-classic-dark", {"--page", "menus", "--dark"}, kFullButton[0], kFullButton[1]},
      {"menus-luna", {"--page", "menus", "--theme", "luna"}, kFullButton[0], kFullButton[1]},
      {"menus-aqua", {"--page", "menus", "--theme", "aqua"}, kFullButton[0], kFullButton[1]},
      {"menus-adwaita", {"--page", "menus", "--theme", "adwaita"}, kFullButton[0], kFullButton[1]},
      {"menus-rtl", {"--page", "menus", "--rtl"}, 400 - kFullButton[0], kFullButton[1]},
      {"dropdowns-classic", {"--page", "dropdowns"}, 150, 30},
      {"dropdowns-classic-dark", {"--page", "dropdowns", "--dark"}, 150, 30},
      {"dropdowns-adwaita", {"--page", "dropdowns", "--theme", "adwaita"}, 150, 30},
      {"dropdowns-rtl", {"--page", "dropdowns", "--rtl"}, 250, 30},
  };
  // A failed ASSERT ends the whole loop, while a picture that differs is only recorded and the
  // remaining cases still run.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start(c.args);
    click(c.x, c.y);
    ASSERT_TRUE(shown(kMenu0));
    // The shot of a frame drawn after the popup showed, with the pointer over no row.
    session_->tool("xdotool", {"mousemove", "--window", window_, "390", "290"});
    ASSERT_TRUE(dump([](const Json& w) { return has_label(w, "pointer 390 290"); }));
    EXPECT_TRUE(matches("shot.png", c.name));
    // The popup is a window of its own with its own screenshot, so each case has two references,
    // such as menus-rtl.png and menus-rtl-popup.png.
    EXPECT_TRUE(matches("shot-skerrydownloadmanager_menu_0.png", c.name + "-popup"));
    program_.reset();
  }
}

}  // namespace
