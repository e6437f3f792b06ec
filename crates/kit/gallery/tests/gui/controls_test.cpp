// The basic controls' gallery pages under Xvfb: their pictures in every built-in theme, and
// keyboard, pointer and wheel input seen through the accessibility dump.
#include <chrono>

#include "gallery_fixture.hpp"

namespace {

using namespace gallery_test;

constexpr const char* kThemes[] = {"classic", "high-contrast", "metro", "adwaita", "breeze",
                                   "luna",    "aero",          "aqua",  "emerald"};

class Controls : public Gallery {
 protected:
  // The page drawn with its fonts and its notes, then its picture against its reference.
  void picture(const std::string& page, const std::string& theme, bool dark, bool rtl) {
    std::vector<std::string> args{"--page", page, "--theme", theme, "--size", "560x320"};
    std::string name = page + "-" + theme;
    if (dark) {
      args.push_back("--dark");
      name += "-dark";
    }
    if (rtl) {
      args.push_back("--rtl");
      name += "-rtl";
    }
    SCOPED_TRACE(name);
    start(args);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(matches(name));
  }
  // A frame after the fonts settled, so that the picture is the settled one.
  bool settled() {
    return dump([](const Json& w) { return has_label(w, "fonts settled"); }) &&
           dump([](const Json&) { return true; });
  }
  void start_page(const std::string& page, std::vector<std::string> more = {}) {
    std::vector<std::string> args{"--page", page, "--size", "560x320"};
    args.insert(args.end(), more.begin(), more.end());
    start(args);
    ASSERT_TRUE(dump([](const Json& w) { return has_label(w, "fonts settled"); }));
  }
  bool focused(const std::string& label) {
    // Both tab strips have the same titles: any node of the label will do.
    return dump([&](const Json& w) {
             return GuiSession::node(w, [&](const Json& n) {
                      return n["label"] == label && n["focused"] == true;
                    }) != nullptr;
           })
        .has_value();
  }
  bool shows(const std::string& label) {
    return dump([&](const Json& w) { return has_label(w, label); }).has_value();
  }
};

// One page in the nine themes, or in the dark variants of classic, luna and aqua and (for the
// pages with mirrored layouts) mirrored: two tests a page keep each within its time.
struct Pictures {
  const char* page;
  bool variants;
  bool rtl;
};

class PagePictures : public Controls, public ::testing::WithParamInterface<Pictures> {};

TEST_P(PagePictures, MatchTheirReferences) {
  const Pictures& c = GetParam();
  if (!c.variants) {
    for (const char* theme : kThemes)
      picture(c.page, theme, false, false);
    return;
  }
  for (const char* theme : {"classic", "luna", "aqua"})
    picture(c.page, theme, true, false);
  if (c.rtl) picture(c.page, "classic", false, true);
}

constexpr Pictures kPictures[] = {
    {"buttons", false, false}, {"buttons", true, false},   {"checks", false, true},
    {"checks", true, true},    {"progress", false, false}, {"progress", true, false},
    {"tabs", false, true},     {"tabs", true, true},       {"groups", false, false},
    {"groups", true, false},   {"scroll", false, true},    {"scroll", true, true},
};
INSTANTIATE_TEST_SUITE_P(Pages, PagePictures, ::testing::ValuesIn(kPictures),
                         [](const ::testing::TestParamInfo<Pictures>& info) {
                           return std::string(info.param.page) +
                                  (info.param.variants ? "_dark_and_mirrored" : "_themes");
                         });

TEST_F(Controls, AccessKeysClickWithOrWithoutShiftButNotWhenCut) {
  start_page("buttons");
  key("alt+s");
  ASSERT_TRUE(shows("save 1"));
  key("alt+shift+s");
  ASSERT_TRUE(shows("save 2"));
  // The cut "&Keep everything" ignores Alt+K; Alt+C after it shows the key was seen.
  key("alt+k");
  key("alt+c");
  auto d = dump([](const Json& w) { return has_label(w, "cancel 1"); });
  ASSERT_TRUE(d);
  EXPECT_TRUE(has_label(*GuiSession::window(*d, kTitle), "keep 0"));
}

TEST_F(Controls, ReturnOnACheckBoxIsTheDefaultButtonsAndSpaceToggles) {
  start_page("checks");
  key("Tab");
  ASSERT_TRUE(focused("Start with the system"));
  key("Return");
  auto d = dump([](const Json& w) { return has_label(w, "ok 1"); });
  ASSERT_TRUE(d);
  const Json* box = labelled(*GuiSession::window(*d, kTitle), "Start with the system");
  ASSERT_TRUE(box);
  EXPECT_EQ((*box)["selected"], false);
  key("space");
  EXPECT_TRUE(dump([](const Json& w) {
    const Json* b = labelled(w, "Start with the system");
    return b && (*b)["selected"] == true && has_label(w, "start ticked");
  }));
}

TEST_F(Controls, AClickTogglesACheckBox) {
  start_page("checks");
  click(16, 66);
  EXPECT_TRUE(shows("start ticked"));
  click(60, 66);  // on the caption
  EXPECT_TRUE(shows("start clear"));
}

TEST_F(Controls, ArrowDownOnTheLastRadioGoesToTheFirstEnabledOne) {
  start_page("checks");
  click(226, 106);  // "Slow"
  ASSERT_TRUE(shows("speed 2"));
  ASSERT_TRUE(focused("Slow"));
  key("Down");
  EXPECT_TRUE(shows("speed 1"));  // "Fast" is disabled
  EXPECT_TRUE(focused("Normal"));
  key("Up");
  EXPECT_TRUE(shows("speed 2"));
}

TEST_F(Controls, CtrlTabWrapsAroundTheTabs) {
  start_page("tabs");
  key("ctrl+shift+Tab");
  ASSERT_TRUE(shows("tab 2"));
  key("ctrl+Tab");
  EXPECT_TRUE(shows("tab 0"));
  key("ctrl+Next");
  EXPECT_TRUE(shows("tab 1"));
}

TEST_F(Controls, TabsFollowClicksAndArrowKeysAlsoMirrored) {
  for (const bool rtl : {false, true}) {
    SCOPED_TRACE(rtl ? "mirrored" : "left to right");
    start_page("tabs", rtl ? std::vector<std::string>{"--rtl"} : std::vector<std::string>{});
    // "Log" spans logical columns 166..196 of the live strip's row at 102..120.
    click(rtl ? 560 - 1 - 180 : 180, 110);
    ASSERT_TRUE(shows("tab 2"));
    click(rtl ? 560 - 1 - 40 : 40, 110);
    ASSERT_TRUE(shows("tab 0"));
    // The selected tab is the page's only focusable area.
    key("Tab");
    ASSERT_TRUE(focused("Schedule"));
    key(rtl ? "Left" : "Right");
    EXPECT_TRUE(shows("tab 1"));
    EXPECT_TRUE(focused("Files in the queue"));
    program_.reset();
  }
}

TEST_F(Controls, TheWheelScrollsThreeLinesANotch) {
  start_page("scroll");
  session_->tool("xdotool", {"mousemove", "--window", window_, "200", "100", "click", "5"});
  ASSERT_TRUE(shows("lines 3"));
  session_->tool("xdotool", {"click", "5"});
  ASSERT_TRUE(shows("lines 6"));
  session_->tool("xdotool", {"click", "4"});
  EXPECT_TRUE(shows("lines 3"));
}

TEST_F(Controls, HoldingAnArrowRepeatsWithinTheRepeatTiming) {
  start_page("scroll");
  // The second arrow of the live vertical bar (x 300..316, y 10..209).
  session_->tool("xdotool", {"mousemove", "--window", window_, "308", "203"});
  const auto pressed = std::chrono::steady_clock::now();
  session_->tool("xdotool", {"mousedown", "1"});
  std::this_thread::sleep_for(1s);
  session_->tool("xdotool", {"mouseup", "1"});
  const double held =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - pressed).count();
  // Once at the press, after 0.4 s, then every 0.05 s: 14 steps in a second. A slow machine
  // draws fewer frames, never more steps than the time held allows.
  const auto most = static_cast<long>(2 + (held - 0.4) / 0.05);
  auto d = dump([&](const Json& w) {
    return GuiSession::node(w, [&](const Json& n) {
             const std::string label = n["label"];
             return label.starts_with("lines ") && std::stol(label.substr(6)) > 1;
           }) != nullptr;
  });
  ASSERT_TRUE(d);
  // The count settles once the release is seen.
  std::this_thread::sleep_for(300ms);
  d = dump([](const Json&) { return true; });
  ASSERT_TRUE(d);
  const Json* n = GuiSession::node(*GuiSession::window(*d, kTitle), [](const Json& n) {
    return n["label"].get<std::string>().starts_with("lines ");
  });
  ASSERT_TRUE(n);
  const long steps = std::stol((*n)["label"].get<std::string>().substr(6));
  EXPECT_GE(steps, 2);
  EXPECT_LE(steps, most);
}

TEST_F(Controls, MirroredHorizontalBarHasItsFirstArrowAtTheRight) {
  start_page("scroll", {"--rtl"});
  // The live horizontal bar spans logical 10..259 at y 200..216; its step is 10.
  click(560 - 1 - 255, 208);  // the far (second) arrow is at the logical left end mirrored
  ASSERT_TRUE(shows("across 10"));
}

TEST_F(Controls, TheBannerGrowsInTheFrameAfterItsThreeLines) {
  start_page("groups");
  EXPECT_TRUE(shows("banner returned 0 14"));
}

}  // namespace
