/*
 * Checks check boxes, captions, tab strips, links and banners by running them through passes of
 * scripted input. The state of a control, such as a tick or the selected tab, belongs to the test
 * and is handed in again on each draw, while focus and pointer live in the viewport. Results are
 * read from the return value, from the access nodes or from the cursor. Tests that run several
 * cases with focus start each one on a fresh viewport, so that nothing held by the last case
 * reaches the next.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.hpp"
#include "skerrydownloadmanager/theme/fonts.hpp"
#include "skerrydownloadmanager/winui/checks.hpp"
#include "skerrydownloadmanager/winui/focus.hpp"
#include "skerrydownloadmanager/winui/links.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"
#include "skerrydownloadmanager/winui/tabs.hpp"
#include "skerrydownloadmanager/winui/text.hpp"

namespace skerrydownloadmanager::winui {
namespace {

using tktest::down;
using tktest::move;
using tktest::press;
using tktest::up;

// One window run pass by pass without a native window: input and focus are real, nothing
// is drawn.
class Controls : public ::testing::Test {
 protected:
  Controls() { theme::load_fonts_for(ctx, "en", false); }
  template <typename F>
  void pass(std::vector<tk::Event> events, F&& body) {
    // The clock is a member, so a test moves time forward by setting it between passes.
    vp.begin_pass(std::move(events), now);
    tk::Ui ui{ctx, vp, nullptr};
    body(ui);
    vp.end_pass();
  }
  // Gives a null pointer when no control has this label, so the tests assert on it before reading
  // fields where the control might be absent.
  const tk::AccessNode* node(std::string_view label) const {
    return vp.access().find_by_label(label);
  }
  float width(std::string_view s) { return text_width_font(ctx, tahoma(), s).x; }

  tk::Context ctx{[](tk::LogLevel, std::string_view) {}};
  tk::ViewportState vp{tk::Id::of("window")};
  double now = 0;
};

TEST_F(Controls, CheckBoxTogglesOnClickAndSpaceButLeavesEnterToTheDialog) {
  struct Case {
    const char* name;
    bool enabled;
    // Each inner list holds the events of one pass. A click therefore takes three passes: the
    // pointer arrives, the button goes down, the button comes up.
    std::vector<std::vector<tk::Event>> passes;
    bool focus_first;
    bool ticked;
    bool enter_left;
  } cases[] = {
      {"a click", true, {{move(12, 15)}, {down(12, 15)}, {up(12, 15)}}, false, true, false},
      {"a click on the caption",
       true,
       {{move(40, 15)}, {down(40, 15)}, {up(40, 15)}},
       false,
       true,
       false},
      {"space on the focused box", true, {{press(tk::Key::Space)}}, true, true, false},
      {"enter on the focused box", true, {{press(tk::Key::Enter)}}, true, false, true},
      {"a click on a disabled box",
       false,
       {{move(12, 15)}, {down(12, 15)}, {up(12, 15)}},
       false,
       false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool ticked = false;
    tk::Response r;
    auto box = [&](tk::Ui& ui) {
      r = checkbox_light_until(ui, 10, 10, ticked, "Start now", c.enabled);
    };
    pass({}, box);
    if (c.focus_first) {
      // The box is drawn before the request because its id is known only from the response. The
      // focus is then in place when the events of the case arrive.
      pass({}, [&](tk::Ui& ui) {
        box(ui);
        ui.request_focus(r.id);
      });
    }
    bool enter_left = false;
    for (const auto& events : c.passes)
      pass(events, [&](tk::Ui& ui) {
        box(ui);
        // Asked after the box is drawn, so an Enter the box had taken would no longer be seen. The
        // result is collected over all passes of the case.
        enter_left = enter_left || enter_pressed(ui);
      });
    EXPECT_EQ(ticked, c.ticked);
    EXPECT_EQ(enter_left, c.enter_left);
    ASSERT_NE(node("Start now"), nullptr);
    EXPECT_EQ(node("Start now")->selected, c.ticked);
    EXPECT_EQ(node("Start now")->enabled, c.enabled);
    vp = tk::ViewportState{tk::Id::of("window")};
  }
}

TEST_F(Controls, ADisabledCheckBoxTakesNoFocus) {
  bool ticked = false;
  // The disabled box is the only control, so Tab has nothing else to land on. Focus is read one
  // pass later, when a move would have taken effect.
  pass({press(tk::Key::Tab)},
       [&](tk::Ui& ui) { checkbox_light_until(ui, 10, 10, ticked, "Start", false); });
  pass({}, [&](tk::Ui& ui) {
    EXPECT_FALSE(checkbox_light_until(ui, 10, 10, ticked, "Start", false).has_focus);
  });
}

// The caption starts at 26 and ends at 26 + w. It needs 6 free points before the window edge or 5
// before the limit, and each pair of cases sits on both sides of that border: one point less and
// the caption is cut.
TEST_F(Controls, CaptionsAreCutAtTheWindowEdgeOrBeforeTheLimit) {
  const std::string caption = "Remove finished downloads from the list";
  const float w = width(caption);
  struct Case {
    const char* name;
    float clip_right;
    std::optional<float> until;
    bool cut;
  } cases[] = {
      {"room to spare", 26 + w + 6, std::nullopt, false},
      {"the window edge less 6", 26 + w + 5, std::nullopt, true},
      {"the limit less 5", 1000, 26 + w + 5, false},
      {"a limit nearer than the edge", 1000, 26 + w + 4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pass({}, [&](tk::Ui& ui) {
      // The right side of the clip rectangle serves as the window edge. At 1000 it is out of
      // reach, which leaves the decision to the limit.
      Painter p{ui, tk::Layer::Middle, {{0, 0}, {c.clip_right, 100}}, std::nullopt};
      const auto [shown, cut] = fit_caption_until(p, 26, caption, c.until);
      EXPECT_EQ(cut, c.cut);
      if (cut) {
        EXPECT_TRUE(shown.ends_with("...")) << shown;
        EXPECT_LE(width(shown), 26 + w - 1);
      } else {
        EXPECT_EQ(shown, caption);
      }
    });
  }
}

TEST_F(Controls, ACutCaptionShowsTheWholeCaptionOnHover) {
  const std::string caption = "Remove finished downloads from the list";
  bool ticked = false;
  std::optional<std::string> hover;
  auto frame = [&](std::vector<tk::Event> events) {
    pass(std::move(events), [&](tk::Ui& ui) {
      // The limit of 120 is too near for this caption, so it is cut and the response carries the
      // full text for the hover.
      hover = checkbox_light_until(ui, 10, 10, ticked, caption, true, 120).hover_text;
    });
  };
  frame({});
  frame({move(12, 15)});
  EXPECT_EQ(hover, std::nullopt);
  // The pointer arrived at time 0 and showed no text yet. Once the clock has moved on, a pass
  // without events is enough to show it, as the pointer still rests on the box.
  now = 1;
  frame({});
  EXPECT_EQ(hover, caption);
}

TEST_F(Controls, TabRowFitsTheTitlesAndCutsTheWidest) {
  const std::vector<std::string> titles{"General", "Connection settings", "Proxy"};
  std::vector<float> want;
  // A tab is as wide as its title rounded up plus 16, and the next one starts 2 points after it.
  for (const std::string& t : titles)
    want.push_back(std::ceil(width(t)) + 16);
  const std::vector<TabPlace> wide = tab_row(ctx, titles, 10, 1000);
  ASSERT_EQ(wide.size(), 3u);
  float x = 10;
  for (std::size_t i = 0; i < wide.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(wide[i].left, x);
    EXPECT_EQ(wide[i].right - wide[i].left, want[i]);
    EXPECT_EQ(wide[i].shown, titles[i]);
    x = wide[i].right + 2;
  }
  // Only the widest tab gives up width when the row must end 20 points earlier.
  const float limit = wide.back().right - 20;
  const std::vector<TabPlace> narrow = tab_row(ctx, titles, 10, limit);
  EXPECT_LE(narrow.back().right, limit);
  EXPECT_EQ(narrow[0].right - narrow[0].left, want[0]);
  EXPECT_EQ(narrow[2].right - narrow[2].left, want[2]);
  EXPECT_LT(narrow[1].right - narrow[1].left, want[1]);
  EXPECT_TRUE(narrow[1].shown.ends_with("...")) << narrow[1].shown;
}

// The scheduler's strip: English titles at the caller's spans.
const TabItem kTabs[] = {
    {"Schedule", {2, 60}, {4, 58}},
    {"Files in the queue", {57, 156}, {60, 152}},
    {"Log", {153, 190}, {156, 186}},
};
constexpr tk::Rect kStrip{{10, 40}, {310, 200}};

TEST_F(Controls, EnglishTabsStandAtTheirSpansAndTheSelectedOneIsRaised) {
  pass({}, [&](tk::Ui& ui) { tabs_light(ui, {10, 0}, kStrip, kTabs, 1); });
  const tk::AccessNode* selected = node("Files in the queue");
  const tk::AccessNode* other = node("Schedule");
  ASSERT_TRUE(selected && other);
  EXPECT_EQ(selected->selected, true);
  // The selected tab uses the first span of its item, shifted by the origin 10. The right end of a
  // span is inclusive, so 57 to 156 becomes 67 to 156 + 10 + 1 = 167. It also reaches 2 points
  // higher than the others, to 40 instead of 42.
  EXPECT_EQ(selected->rect, (tk::Rect{{67, 40}, {167, 60}}));
  EXPECT_EQ(other->selected, false);
  EXPECT_EQ(other->rect, (tk::Rect{{14, 42}, {69, 60}}));
  // Out of range: every tab unselected.
  pass({}, [&](tk::Ui& ui) { tabs_light(ui, {10, 0}, kStrip, kTabs, 3); });
  // Index 3 is one past the last tab. The second span now applies: 60 + 10 = 70 and 152 + 10 + 1 =
  // 163.
  EXPECT_EQ(node("Files in the queue")->rect, (tk::Rect{{70, 42}, {163, 60}}));
}

TEST_F(Controls, TabClicksAndArrowKeysChooseAndMoveTheFocus) {
  struct Case {
    const char* name;
    std::size_t selected;
    bool rtl;
    tk::Key key;
    std::optional<std::size_t> want;
  } cases[] = {
      {"right goes to the next", 0, false, tk::Key::ArrowRight, 1},
      {"left on the first does nothing", 0, false, tk::Key::ArrowLeft, std::nullopt},
      {"right on the last does not wrap", 2, false, tk::Key::ArrowRight, std::nullopt},
      {"end goes to the last", 0, false, tk::Key::End, 2},
      {"home goes to the first", 2, false, tk::Key::Home, 0},
      {"mirrored, left goes to the next", 0, true, tk::Key::ArrowLeft, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vp = tk::ViewportState{tk::Id::of("window")};
    // The strip only reports a choice and does not apply it, so the selected index is passed in on
    // each call. The surface is a named local that lives until the tabs are laid out.
    auto strip = [&](tk::Ui& ui, std::size_t selected) {
      auto surface = Surface::enter_if(c.rtl, 0, 400);
      return tabs_light(ui, {10, 0}, kStrip, kTabs, selected);
    };
    // Tab brings the focus into the strip first, and the key under test follows in its own pass.
    pass({press(tk::Key::Tab)}, [&](tk::Ui& ui) { strip(ui, c.selected); });
    std::optional<std::size_t> got;
    pass({press(c.key)}, [&](tk::Ui& ui) { got = strip(ui, c.selected); });
    EXPECT_EQ(got, c.want);
    // With no choice the old selection stays. The strip is drawn once more with the result, and
    // the focus has to be on that tab.
    const std::size_t now_selected = got.value_or(c.selected);
    pass({}, [&](tk::Ui& ui) { strip(ui, now_selected); });
    EXPECT_TRUE(node(kTabs[now_selected].title)->focused);
  }
  vp = tk::ViewportState{tk::Id::of("window")};
  std::optional<std::size_t> clicked;
  // The point at x 180 lies in "Log", which unselected covers 166 to 197. The selection stays 0 in
  // all three passes, so a choice is kept when it turns up.
  for (const auto& events : {std::vector<tk::Event>{move(180, 50)}, {down(180, 50)}, {up(180, 50)}})
    pass(events, [&](tk::Ui& ui) {
      if (const auto chosen = tabs_light(ui, {10, 0}, kStrip, kTabs, 0)) clicked = chosen;
    });
  EXPECT_EQ(clicked, 2u);
}

TEST_F(Controls, LinksOpenOnClickEnterAndSpaceAndShowTheHand) {
  for (const tk::Key key : {tk::Key::Enter, tk::Key::Space}) {
    SCOPED_TRACE(tk::Key(key).name());
    vp = tk::ViewportState{tk::Id::of("window")};
    bool opened = false;
    auto draw = [&](tk::Ui& ui) {
      Painter p{ui, tk::Layer::Middle, {{0, 0}, {400, 300}}, std::nullopt};
      // The link call has to stand left of the or: on the right it would be skipped, and the link
      // not drawn, once it had been opened.
      opened = link(ui, p, 20, 30, "Read the manual", "manual") || opened;
    };
    pass({press(tk::Key::Tab)}, draw);
    pass({press(key)}, draw);
    EXPECT_TRUE(opened);
  }
  bool opened = false;
  auto draw = [&](tk::Ui& ui) {
    Painter p{ui, tk::Layer::Middle, {{0, 0}, {400, 300}}, std::nullopt};
    opened = link(ui, p, 20, 30, "Read the manual", "manual") || opened;
  };
  // The pointer is at y 25, above the 30 given to the link, and still hits it, so that y is not
  // the top of the text. The hand has to show before any button is down.
  pass({move(30, 25)}, draw);
  EXPECT_EQ(vp.cursor(), tk::Cursor::Hand);
  pass({down(30, 25)}, draw);
  pass({up(30, 25)}, draw);
  EXPECT_TRUE(opened);
}

TEST_F(Controls, ABannerGrowsFromTheNextFrameForEveryLineAfterTwo) {
  tk::Images images(ctx);
  struct Case {
    const char* name;
    const char* text;
    float grown;
  } cases[] = {
      {"one line", "Downloads wait here.", 0},
      {"two lines", "Downloads wait here.\nThey start at nine.", 0},
      {"three lines", "Downloads wait here.\nThey start at nine.\nAnd stop at five.", 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<float> got;
    for (int frame = 0; frame < 3; ++frame)
      pass({}, [&](tk::Ui& ui) {
        Painter p{ui, tk::Layer::Middle, {{0, 0}, {600, 300}}, std::nullopt};
        got.push_back(banner(ui, p, images, 0, 0, c.name, "Scheduler", c.text));
      });
    // The first frame reports no growth whatever the text. From the second on, the third line adds
    // 14, while one or two lines add nothing.
    EXPECT_EQ(got, (std::vector<float>{0, c.grown, c.grown}));
  }
}

}  // namespace
}  // namespace skerrydownloadmanager::winui
