// The drawn title bar of the gallery's caption-less window under Xvfb and openbox: its
// pictures in each caption style, dragging the window by it and clicking its buttons.
#include <regex>

#include "gallery_fixture.hpp"

namespace {

using namespace gallery_test;

constexpr const char* kThemes[] = {"classic", "metro", "adwaita", "breeze", "luna", "aero", "aqua"};

class Caption : public Gallery {
 protected:
  void start_caption(const std::string& theme, bool dark) {
    std::vector<std::string> args{"--page", "caption", "--theme", theme, "--size", "420x260"};
    if (dark) args.push_back("--dark");
    // Pictures do not depend on which window the window manager focused.
    start(args, {{"JVR_TEST_ACTIVE", "1"}});
    ASSERT_TRUE(dump([](const Json& w) {
      return has_label(w, "fonts settled") && has_label(w, "pictures ready");
    }));
    ASSERT_TRUE(dump([](const Json&) { return true; }));
  }
  // The window's upper-left corner on the screen, as the X server has it.
  std::pair<int, int> corner() {
    const std::string info = session_->tool("xwininfo", {"-id", window_});
    std::smatch x, y;
    static const std::regex rx("Absolute upper-left X: +(-?[0-9]+)");
    static const std::regex ry("Absolute upper-left Y: +(-?[0-9]+)");
    EXPECT_TRUE(std::regex_search(info, x, rx) && std::regex_search(info, y, ry)) << info;
    if (x.empty() || y.empty()) return {0, 0};
    return {std::stoi(x[1]), std::stoi(y[1])};
  }
  bool shows(const std::string& label) {
    return dump([&](const Json& w) { return has_label(w, label); }).has_value();
  }
};

class CaptionPictures : public Caption, public ::testing::WithParamInterface<bool> {};

TEST_P(CaptionPictures, MatchTheirReferences) {
  const bool dark = GetParam();
  for (const char* theme : kThemes) {
    const std::string name = std::string("caption-") + theme + (dark ? "-dark" : "");
    SCOPED_TRACE(name);
    start_caption(theme, dark);
    EXPECT_TRUE(matches(name));
  }
}
INSTANTIATE_TEST_SUITE_P(Variants, CaptionPictures, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("dark") : std::string("light");
                         });

TEST_F(Caption, DraggingTheBarMovesTheWindow) {
  start_caption("classic", false);
  const auto [x0, y0] = corner();
  // Pressed on the title, away from the icon and the buttons. The window manager takes the
  // move over only once the program has read the press, which a busy program does late: the
  // button stays down and the pointer goes on moving until the window follows it.
  session_->tool("xdotool", {"mousemove", "--window", window_, "200", "16", "mousedown", "1"});
  const auto moved = [&] {
    const auto [x, y] = corner();
    return x > x0 + 40 && y > y0 + 20;
  };
  EXPECT_TRUE(jvr_test::until([&] {
    session_->tool("xdotool", {"mousemove_relative", "--", "10", "6"});
    return moved();
  })) << "the window stayed at "
      << x0 << "," << y0;
  session_->tool("xdotool", {"mouseup", "1"});
  EXPECT_TRUE(moved()) << "the window went back to " << x0 << "," << y0;
}

TEST_F(Caption, AClickOnCloseReportsCloseOnce) {
  start_caption("aero", false);
  // Aero's Close cell: 46 points ending 6 before the right edge.
  click(420 - 6 - 23, 10);
  ASSERT_TRUE(shows("close 1"));
  // A later click elsewhere on a button shows the first was counted once.
  click(420 - 6 - 46 - 27 - 13, 10);
  const auto d = dump([](const Json& w) { return has_label(w, "minimize 1"); });
  ASSERT_TRUE(d);
  EXPECT_TRUE(has_label(*GuiSession::window(*d, kTitle), "close 1"));
}

}  // namespace
