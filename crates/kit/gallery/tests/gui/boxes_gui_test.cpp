// Text boxes and fields in the gallery under Xvfb: the pages against their references, and
// keys and clicks by xdotool read back from the accessibility dump.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "jvr_test/child.hpp"
#include "jvr_test/gui_session.hpp"

namespace {

using jvr_test::GuiSession;
using Json = GuiSession::Json;

const std::string kTitle = "winui-gallery";
const std::string kMenu0 = "skerrydownloadmanager menu 0";

struct Geometry {
  int x = -1, y = -1;
};

class Boxes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { session_ = new GuiSession(); }
  static void TearDownTestSuite() {
    delete session_;
    session_ = nullptr;
  }

  // Starts a page and waits until it has the keyboard.
  void open(const std::string& page, std::vector<std::string> more = {}) {
    program_.reset();
    std::vector<std::string> args = {"--page", page, "--size", "560x300"};
    args.insert(args.end(), more.begin(), more.end());
    program_ = session_->start(WINUI_GALLERY, args);
    ASSERT_TRUE(seen("zoom 100 changes 0")) << "the gallery drew no frame";
    window_ = session_->tool("xdotool", {"search", "--name", "^" + kTitle + "$"});
    window_ = window_.substr(0, window_.find('\n'));
    ASSERT_FALSE(window_.empty());
    session_->tool("xdotool", {"windowactivate", "--sync", window_});
    ASSERT_TRUE(wait([](const Json& w) { return w["focused"] == true; }));
  }
  std::optional<Json> wait(const GuiSession::Predicate& pred) {
    return session_->wait_dump([&](const Json& d) {
      const Json* w = GuiSession::window(d, kTitle);
      return w && pred(*w);
    });
  }
  // A dump with a node labelled exactly so.
  bool seen(const std::string& label) {
    return wait([&](const Json& w) {
             return GuiSession::node(w, [&](const Json& n) { return n["label"] == label; });
           })
        .has_value();
  }
  // The menu entry as the popup menu window shows it, from the first dump that has it.
  std::optional<bool> entry_enabled(const std::string& label) {
    auto is_entry = [&](const Json& n) { return n["role"] == "menu item" && n["label"] == label; };
    auto d = session_->wait_dump([&](const Json& d) {
      const Json* w = GuiSession::window(d, kMenu0);
      return w && GuiSession::node(*w, is_entry) != nullptr;
    });
    if (!d) return std::nullopt;
    return (*GuiSession::node(*GuiSession::window(*d, kMenu0), is_entry))["enabled"].get<bool>();
  }
  bool popup_gone() {
    return session_->wait_dump([](const Json& d) { return !GuiSession::window(d, kMenu0); })
        .has_value();
  }
  // The top-left corner on the screen of the first shown window of the title.
  Geometry corner(const std::string& title) {
    const std::string id =
        session_->tool("xdotool", {"search", "--onlyvisible", "--name", "^" + title + "$"});
    if (id.empty()) return {};
    // The client area's own corner on the root, whatever frame the window manager adds.
    const std::string s = session_->tool("xwininfo", {"-id", id.substr(0, id.find('\n'))});
    auto field = [&](const std::string& name) {
      const auto at = s.find(name);
      return at == std::string::npos ? -1 : std::stoi(s.substr(at + name.size()));
    };
    return {field("Absolute upper-left X:"), field("Absolute upper-left Y:")};
  }
  // Until a window of the title is mapped, or a minute has passed.
  Geometry shown_corner(const std::string& title) {
    for (int tries = 0; tries < 600; ++tries) {
      if (const Geometry g = corner(title); g.x >= 0) return g;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return {};
  }
  void key(const std::string& keys) {
    session_->tool("xdotool", {"key", "--clearmodifiers", keys});
  }
  void type(const std::string& text) {
    session_->tool("xdotool", {"type", "--clearmodifiers", text});
  }
  void click(int x, int y, int button = 1) {
    session_->tool("xdotool", {"mousemove", "--window", window_, std::to_string(x),
                               std::to_string(y), "click", std::to_string(button)});
  }
  jvr_test::Png shot() {
    auto png = jvr_test::read_png(session_->shot_path());
    EXPECT_TRUE(png) << "no screenshot";
    return png.value_or(jvr_test::Png{});
  }

  // Until the icon square of the read-only field at (270, 20) holds more than one colour.
  bool icon_drawn(bool rtl) {
    for (int tries = 0; tries < 600; ++tries) {
      const auto png = jvr_test::read_png(session_->shot_path());
      if (png && png->width == 560) {
        std::set<std::string> colours;
        for (std::uint32_t y = 22; y < 38; ++y)
          for (std::uint32_t x = 273; x < 289; ++x)
            colours.insert(png->hex(rtl ? 559 - x : x, y));
        if (colours.size() > 1) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  static GuiSession* session_;
  std::unique_ptr<jvr_test::Child> program_;
  std::string window_;
};

GuiSession* Boxes::session_ = nullptr;

TEST_F(Boxes, PagesMatchTheirReferences) {
  struct Case {
    std::string page, theme;
    bool dark, rtl;
    std::string ready;
  };
  const Case cases[] = {
      {"edit", "classic", false, false, "single: hello world [11-11]"},
      {"edit", "classic", true, false, "single: hello world [11-11]"},
      {"edit", "classic", false, true, "single: hello world [11-11]"},
      {"fields", "classic", false, false, "spin: 5 [1-1]"},
      {"fields", "classic", true, false, "spin: 5 [1-1]"},
      {"fields", "classic", false, true, "spin: 5 [1-1]"},
      {"edit", "luna", false, false, "single: hello world [11-11]"},
      {"edit", "aqua", false, false, "single: hello world [11-11]"},
      {"edit", "adwaita", false, false, "single: hello world [11-11]"},
      {"edit", "breeze", true, false, "single: hello world [11-11]"},
      {"fields", "luna", false, false, "spin: 5 [1-1]"},
      {"fields", "aqua", true, false, "spin: 5 [1-1]"},
      {"fields", "adwaita", false, false, "spin: 5 [1-1]"},
      {"fields", "breeze", false, false, "spin: 5 [1-1]"},
      {"scrolltext", "classic", false, false, "offset 0"},
      {"scrolltext", "classic", false, true, "offset 0"},
  };
  for (const Case& c : cases) {
    const std::string name =
        c.page + "-" + c.theme + (c.dark ? "-dark" : "") + (c.rtl ? "-rtl" : "");
    SCOPED_TRACE(name);
    std::vector<std::string> more = {"--theme", c.theme};
    if (c.dark) more.push_back("--dark");
    if (c.rtl) more.push_back("--rtl");
    open(c.page, more);
    ASSERT_TRUE(seen(c.ready));
    // The file-type icon may come a few frames after the rest.
    if (c.page == "fields") {
      EXPECT_TRUE(icon_drawn(c.rtl));
    }
    EXPECT_TRUE(jvr_test::matches_reference(session_->shot_path(),
                                            std::filesystem::path(GALLERY_REFS) / (name + ".png"),
                                            std::filesystem::path(GALLERY_KEEP)));
  }
}

TEST_F(Boxes, TheClassicFieldBottomLineStopsThreePointsShortOfEachEnd) {
  open("edit");
  ASSERT_TRUE(seen("single: hello world [11-11]"));
  // The box is 200 × 21 at (10, 20): its bottom row is 40.
  const jvr_test::Png png = shot();
  EXPECT_EQ(png.hex(13, 40), "#868686");
  EXPECT_EQ(png.hex(206, 40), "#868686");
  EXPECT_NE(png.hex(12, 40), "#868686");
  EXPECT_NE(png.hex(207, 40), "#868686");
}

TEST_F(Boxes, TabSelectsAllAClickPlacesTheCaretAndEnterReachesTheDefaultButton) {
  open("edit");
  key("Tab");
  EXPECT_TRUE(seen("single: hello world [0-11] focused"));
  click(40, 30);
  ASSERT_TRUE(wait([](const Json& w) {
    const Json* n = GuiSession::node(w, [](const Json& n) {
      return n["label"].get<std::string>().starts_with("single: hello world [");
    });
    if (!n) return false;
    const std::string l = (*n)["label"];
    // A caret, no selection: both ends the same.
    const auto open = l.find('['), dash = l.find('-', open), close = l.find(']');
    return l.ends_with("focused") &&
           l.substr(open + 1, dash - open - 1) == l.substr(dash + 1, close - dash - 1);
  }));
  key("Return");
  EXPECT_TRUE(seen("default 1"));
  click(100, 100);
  key("ctrl+End");
  key("Return");
  type("x");
  EXPECT_TRUE(seen("multi: first line|second line|x [24-24] focused"));
  EXPECT_TRUE(seen("default 1"));
}

TEST_F(Boxes, APasswordMenuOffersDeleteButNoCutOrCopy) {
  open("edit");
  key("Tab");
  key("Tab");
  ASSERT_TRUE(seen("password: ******** [0-8] focused"));
  key("shift+F10");
  EXPECT_EQ(entry_enabled("Cut"), false);
  EXPECT_EQ(entry_enabled("Copy"), false);
  EXPECT_EQ(entry_enabled("Delete"), true);
  key("Escape");
  ASSERT_TRUE(popup_gone());  // keys sent while it is open are the menu's
  key("End");
  key("Left");
  key("Left");
  key("Left");
  key("ctrl+BackSpace");
  EXPECT_TRUE(seen("password: *** [0-0] focused"));
}

TEST_F(Boxes, TextCopiedByAnotherProgramPastesAsOneLineOrWithItsBreaks) {
  open("edit");
  // xclip stays in the foreground while it owns the clipboard, and ends with the test.
  jvr_test::Child xclip(jvr_test::find_tool("xclip"), {"-quiet", "-selection", "clipboard", "-i"},
                        jvr_test::Child::Options{.env = {{"DISPLAY", session_->display()}}});
  xclip.write_input("a\r\nb\tc\r\n");
  xclip.close_input();
  std::string held;
  for (int i = 0; i < 600 && held != "a\r\nb\tc\r\n"; ++i) {
    held = session_->tool("xclip", {"-selection", "clipboard", "-o"});
    if (held != "a\r\nb\tc\r\n") std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_EQ(held, "a\r\nb\tc\r\n");

  key("Tab");
  ASSERT_TRUE(seen("single: hello world [0-11] focused"));
  key("ctrl+v");
  EXPECT_TRUE(seen("single: a b c [5-5] focused"));

  click(100, 100);
  key("ctrl+End");
  ASSERT_TRUE(seen("multi: first line|second line [22-22] focused"));
  key("shift+F10");
  // Paste is offered once the clipboard's text was read.
  ASSERT_TRUE(session_->wait_dump([](const Json& d) {
    const Json* w = GuiSession::window(d, kMenu0);
    return w && GuiSession::node(*w, [](const Json& n) {
                  return n["role"] == "menu item" && n["label"] == "Paste" && n["enabled"] == true;
                }) != nullptr;
  }));
  key("p");
  // The page shows line feeds as "|" and tabs as "~".
  EXPECT_TRUE(seen("multi: first line|second linea|b~c| [28-28] focused"))
      << std::ifstream(session_->dump_path()).rdbuf();
}

TEST_F(Boxes, AfterReopenUndoIsOffAndTheCaretAtTheEnd) {
  open("edit");
  key("Tab");
  type("typed");
  ASSERT_TRUE(seen("single: typed [5-5] focused"));
  click(130, 185);  // reopen
  ASSERT_TRUE(seen("opening 1"));
  EXPECT_TRUE(seen("single: typed [5-5]"));
  click(40, 30, 3);
  EXPECT_EQ(entry_enabled("Undo"), false);
  EXPECT_EQ(entry_enabled("Select all"), true);
}

TEST_F(Boxes, NumberFieldKeepsDigitsAndShowsTheErrorFrameUntilLeft) {
  open("fields");
  click(60, 120);
  key("ctrl+a");
  type("12a3");
  ASSERT_TRUE(seen("num100: 123 [3-3] focused"));
  key("ctrl+a");
  type("999");
  ASSERT_TRUE(seen("num100: 999 [3-3] focused"));
  EXPECT_EQ(shot().hex(60, 110), "#c42b1c");
  key("Tab");
  ASSERT_TRUE(seen("num100: 100 [3-3]"));
  EXPECT_NE(shot().hex(60, 110), "#c42b1c");
}

TEST_F(Boxes, UpStaysAtTheLargestNumberAndStepsAboveTheSignedRange) {
  open("fields");
  click(200, 120);
  key("End");
  key("Up");
  ASSERT_TRUE(seen("num64: 9223372036854775809 [19-19] focused"));
  key("ctrl+a");
  type("18446744073709551615");
  key("Up");
  key("Tab");
  EXPECT_TRUE(seen("num64: 18446744073709551615 [20-20]"));
}

TEST_F(Boxes, ASpinArrowClickStepsOnce) {
  open("fields");
  click(80, 144);  // the upper arrow of the spin box at (10, 140)
  ASSERT_TRUE(seen("spin: 6 [1-1]"));
  click(80, 156);
  ASSERT_TRUE(seen("spin: 5 [1-1]"));
  click(170, 144);  // already at its maximum
  click(80, 144);
  EXPECT_TRUE(seen("spin: 6 [1-1]"));
  EXPECT_TRUE(seen("spinmax: 1000 [4-4]"));
}

TEST_F(Boxes, HistoryKeysStepWithoutWrapping) {
  open("fields");
  click(60, 90);
  key("Down");
  ASSERT_TRUE(seen("combo: https://a.example/1 [19-19] focused"));
  // Keys that pile up while the program is busy arrive between two frames: each still counts.
  program_->kill(SIGSTOP);
  key("Down");
  key("Down");
  key("Down");
  program_->kill(SIGCONT);
  ASSERT_TRUE(seen("combo: https://c.example/3 [19-19] focused"));
  key("Up");
  EXPECT_TRUE(seen("combo: https://b.example/2 [19-19] focused"));
}

TEST_F(Boxes, ReadOnlyFieldCopiesItsWholeValue) {
  open("fields");
  key("Tab");
  ASSERT_TRUE(wait([](const Json& w) {
    return GuiSession::node(w, [](const Json& n) {
             return n["label"] == "/home/user/Downloads/archive.iso" && n["focused"] == true;
           }) != nullptr;
  }));
  key("ctrl+c");
  std::string copied;
  for (int i = 0; i < 600 && copied != "/home/user/Downloads/archive.iso"; ++i) {
    copied = session_->tool("xclip", {"-selection", "clipboard", "-o"});
    if (copied != "/home/user/Downloads/archive.iso")
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(copied, "/home/user/Downloads/archive.iso");
  key("shift+F10");
  EXPECT_EQ(entry_enabled("Copy"), true);
  // The menu opens below the field's left end (10, 41 in the window).
  const Geometry menu = shown_corner(kMenu0), owner = corner(kTitle);
  EXPECT_EQ(menu.x, owner.x + 10);
  EXPECT_EQ(menu.y, owner.y + 41);
  key("Escape");
  EXPECT_TRUE(popup_gone());
}

TEST_F(Boxes, ClickingTheOpenArrowClosesTheListWithoutReopeningIt) {
  open("fields");
  click(250, 90);  // the arrow part of the combo box at (10, 80)
  ASSERT_TRUE(seen("list open"));
  ASSERT_TRUE(entry_enabled("https://a.example/1").has_value());
  click(250, 90);
  EXPECT_TRUE(popup_gone());
  // A key sent after the click reaches the window only once the release has been handled;
  // the list is still shut in the dump that shows the key's effect.
  key("Tab");
  const auto d = wait([](const Json& w) {
    return GuiSession::node(w, [](const Json& n) {
             return n["focused"] == true && n["role"] != "window";
           }) != nullptr;
  });
  ASSERT_TRUE(d);
  EXPECT_NE(GuiSession::node(*GuiSession::window(*d, kTitle),
                             [](const Json& n) { return n["label"] == "list shut"; }),
            nullptr);
  EXPECT_EQ(GuiSession::window(*d, kMenu0), nullptr);
}

TEST_F(Boxes, ScrollTextEndPageUpAndHome) {
  open("scrolltext");
  key("End");
  ASSERT_TRUE(seen("offset 80"));
  key("Prior");
  ASSERT_TRUE(seen("offset 61"));
  key("Home");
  EXPECT_TRUE(seen("offset 0"));
}

}  // namespace
