/*
 * Feeds keys, pointer moves and wheel turns to the input helpers, one window pass at a time, and
 * compares what they return, what they leave in the event queue and where focus or offset ends up.
 * The helpers work on controls drawn in the same pass, so a test draws first and then asks. Focus,
 * repeat times and a bar's grab carry over between passes, which is why events are split over
 * several passes and the clock is set by hand.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "canvas.hpp"
#include "harness.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/winui/check_input.hpp"
#include "skerrydownloadmanager/winui/scroll_bar.hpp"
#include "skerrydownloadmanager/winui/scroll_geometry.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"
#include "skerrydownloadmanager/winui/tab_keys.hpp"
#include "skerrydownloadmanager/winui/wheel.hpp"

namespace skerrydownloadmanager::winui {
namespace {

using tktest::down;
using tktest::move;
using tktest::press;
using tktest::up;

// Sets ctrl and command together, so the chord matches whichever of the two flags is read.
constexpr tk::Modifiers kCtrl{.ctrl = true, .command = true};
constexpr tk::Modifiers kCtrlShift{.ctrl = true, .shift = true, .command = true};

// A radio group of areas at y = 10, 30, 50 …; `enabled` says which sense clicks.
struct Group {
  std::vector<bool> enabled;
  // Returns the responses in member order, so an index from radio_keys names the same member as an
  // index into enabled.
  std::vector<tk::Response> draw(tk::Ui& ui) const {
    std::vector<tk::Response> out;
    for (std::size_t i = 0; i < enabled.size(); ++i)
      out.push_back(ui.interact(tktest::box(10, 10 + 20 * float(i)),
                                tk::Id::with(ui.viewport_id(), "radio", i),
                                enabled[i] ? tk::Sense::clicks() : tk::Sense::hover()));
    return out;
  }
};

// The step goes round the group until it meets an enabled member. With {false, true, true} and
// Down from 2 it wraps to 0, skips it and gives 1. If only the focused member is enabled, there is
// no step at all.
TEST(RadioKeys, StepWithWrapOverEnabledMembers) {
  struct Case {
    const char* name;
    std::vector<bool> enabled;
    std::size_t focused;
    tk::Key key;
    std::optional<std::size_t> want;
  } cases[] = {
      {"down from the last to the first", {true, true, true}, 2, tk::Key::ArrowDown, 0},
      {"up from the first to the last", {true, true, true}, 0, tk::Key::ArrowUp, 2},
      {"right is the next one", {true, true, true}, 0, tk::Key::ArrowRight, 1},
      {"left is the previous one", {true, true, true}, 1, tk::Key::ArrowLeft, 0},
      {"a disabled member is skipped", {true, false, true}, 0, tk::Key::ArrowDown, 2},
      {"down from the last skips a disabled first", {false, true, true}, 2, tk::Key::ArrowDown, 1},
      {"no other enabled member", {false, true, false}, 1, tk::Key::ArrowDown, std::nullopt},
      {"a group of one never moves", {true}, 0, tk::Key::ArrowDown, std::nullopt},
      {"other keys do nothing", {true, true}, 0, tk::Key::Home, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    canvas::Window w;
    const Group g{c.enabled};
    // Built from the same parts as in Group::draw, so focus can be requested without looking the
    // id up.
    const tk::Id target = tk::Id::with(w.vp.id(), "radio", c.focused);
    w.pass({}, [&](tk::Ui& ui) {
      g.draw(ui);
      ui.request_focus(target);
    });
    std::optional<std::size_t> got;
    w.pass({press(c.key)}, [&](tk::Ui& ui) {
      const auto rs = g.draw(ui);
      // ASSERT_TRUE leaves only this lambda; on failure got stays empty and the rest of the case
      // still runs.
      ASSERT_TRUE(rs[c.focused].has_focus);
      got = radio_keys(ui, rs);
    });
    EXPECT_EQ(got, c.want);
    // The focus follows the choice in the next pass.
    w.pass({}, [&](tk::Ui& ui) {
      const auto rs = g.draw(ui);
      // Without a step the focus must not move, hence the fallback to the member that had it.
      EXPECT_TRUE(rs[c.want.value_or(c.focused)].has_focus);
    });
  }
}

TEST(RadioKeys, WithoutFocusInTheGroupNoKeyIsTaken) {
  canvas::Window w;
  const Group g{{true, true}};
  w.pass({press(tk::Key::ArrowDown)}, [&](tk::Ui& ui) {
    EXPECT_EQ(radio_keys(ui, g.draw(ui)), std::nullopt);
    // The arrow stays queued, free for the control that does have the focus.
    EXPECT_EQ(ui.events().size(), 1u);
  });
}

TEST(RadioKeys, RightToLeftKeepsRightAsNext) {
  canvas::Window w;
  const Group g{{true, true, true}};
  w.pass({}, [&](tk::Ui& ui) {
    g.draw(ui);
    ui.request_focus(tk::Id::with(ui.viewport_id(), "radio", std::size_t{0}));
  });
  w.pass({press(tk::Key::ArrowRight)}, [&](tk::Ui& ui) {
    // Kept in a local so that the mirrored surface lasts while the group is drawn and the keys are
    // read.
    auto surface = Surface::enter_if(true, 0, 200);
    EXPECT_EQ(radio_keys(ui, g.draw(ui)), 1u);
  });
}

// Four tabs, no control drawn and no focus requested: the chords alone decide. From 3 the next is
// 0, from 0 the previous is 3. If both directions arrive in one pass, next wins whatever the
// order, so 1 becomes 2.
TEST(TabKeys, SwitchFromAnywhereWithWrap) {
  struct Case {
    const char* name;
    std::vector<tk::Event> keys;
    std::size_t current;
    std::optional<std::size_t> want;
  } cases[] = {
      {"ctrl+tab on the last goes to the first", {press(tk::Key::Tab, kCtrl)}, 3, 0},
      {"ctrl+shift+tab on the first goes to the last", {press(tk::Key::Tab, kCtrlShift)}, 0, 3},
      {"ctrl+page down", {press(tk::Key::PageDown, kCtrl)}, 1, 2},
      {"ctrl+page up", {press(tk::Key::PageUp, kCtrl)}, 1, 0},
      {"next wins over previous",
       {press(tk::Key::PageUp, kCtrl), press(tk::Key::Tab, kCtrl)},
       1,
       2},
      {"tab alone is no tab key", {press(tk::Key::Tab)}, 1, std::nullopt},
      {"page down alone is no tab key", {press(tk::Key::PageDown)}, 1, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    canvas::Window w;
    w.pass(c.keys, [&](tk::Ui& ui) {
      const std::size_t before = ui.events().size();
      EXPECT_EQ(tab_keys(ui, 4, c.current), c.want);
      // Taken keys are gone for every other control.
      if (c.want) {
        // Checked only for a switch, as a key that switches nothing is not expected to vanish.
        EXPECT_LT(ui.events().size(), before);
      }
    });
  }
}

TEST(AutoRepeat, ActsAtThePressAfterTheDelayThenAtTheRate) {
  canvas::Window w;
  const tk::Id id = tk::Id::of("arrow");
  auto held = [&](std::vector<tk::Event> events) {
    bool act = false;
    w.pass(std::move(events), [&](tk::Ui& ui) {
      act = auto_repeat(ui, id, ui.interact(tktest::box(0, 0, 20, 20), id, tk::Sense::clicks()));
    });
    return act;
  };
  // Puts the pointer on the control in a pass of its own, before the press.
  held({move(5, 5)});
  std::string seen;
  for (const double t : {0.0, 0.2, 0.39, 0.4, 0.42, 0.45, 0.5, 0.55}) {
    w.now = t;
    seen +=
        held(t == 0 ? std::vector<tk::Event>{down(5, 5)} : std::vector<tk::Event>{}) ? 'A' : '.';
  }
  EXPECT_EQ(seen, "A..A.AAA");
  // Off the control nothing acts; back on it the stored time still counts.
  w.now = 0.7;
  EXPECT_FALSE(held({move(50, 50)}));
  w.now = 0.71;
  // The last action was at 0.55, so the next fell due at 0.6; time spent off the control does not
  // restart the delay.
  EXPECT_TRUE(held({move(5, 5)}));
  w.now = 0.72;
  EXPECT_FALSE(held({up(5, 5)}));
  w.now = 0.73;
  EXPECT_TRUE(held({down(5, 5)})) << "a new press acts at once";
}

// A vertical bar 100 long at (0, 0) over 1000 points, 100 shown, steps of 10.
struct BarCase {
  canvas::Window w;
  float offset = 0;
  float total = 1000, view = 100, step = 10;
  bool vertical = true;
  tk::Rect rect{{0, 0}, {17, 100}};
  bool pass(std::vector<tk::Event> events, bool rtl = false) {
    bool moved = false;
    w.pass(std::move(events), [&](tk::Ui& ui) {
      auto surface = Surface::enter_if(rtl, 0, rect.max.x);
      moved = scrollbar::bar(ui, tk::Id::of("bar"), rect, vertical, total, view, step, offset);
    });
    return moved;
  }
};

// The arrows take 17 points at either end, leaving a track from 17 to 83. At offset 500 the thumb
// starts near 49, so y = 20 is track above it and pages back by the view, 500 to 400. At offset 0
// the same y lies on the thumb and does nothing.
TEST(ScrollBar, ArrowsStepAndTheTrackPages) {
  struct Case {
    const char* name;
    float start;
    float y;
    float want;
  } cases[] = {
      {"the first arrow steps back", 500, 5, 490},
      {"the second arrow steps on", 500, 95, 510},
      {"the track above the thumb pages back", 500, 20, 400},
      {"the track below the thumb pages on", 0, 80, 100},
      {"the thumb itself does nothing", 0, 20, 0},
      {"no step before the start", 0, 5, 0},
      {"no step past the end", 900, 95, 900},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BarCase b;
    b.offset = c.start;
    b.pass({move(8, c.y)});
    b.pass({down(8, c.y)});
    EXPECT_EQ(b.offset, c.want);
  }
}

// A quick click may never be seen as held, yet has to step once, 500 to 510. A slower one steps at
// the press, to 520, and its release must add nothing.
TEST(ScrollBar, APressAndReleaseInOneFrameStepsOnce) {
  BarCase b;
  b.offset = 500;
  b.pass({move(8, 95)});
  EXPECT_TRUE(b.pass({down(8, 95), up(8, 95)}));
  EXPECT_EQ(b.offset, 510);
  // A press seen held acts at the press, not again at its release.
  b.pass({down(8, 95)});
  b.pass({up(8, 95)});
  EXPECT_EQ(b.offset, 520);
}

TEST(ScrollBar, HoldingTheTrackPagesUntilTheThumbReachesThePointer) {
  BarCase b;
  b.pass({move(8, 70)});
  b.pass({down(8, 70)});
  // The passes run from 0.45 to 1.9, past the first delay and one repeat interval apart. The full
  // range is only nine pages, so 30 passes are enough to overshoot if paging did not stop: at
  // offset 900 the thumb would start at 75, beyond the pointer.
  for (int i = 1; i <= 30; ++i) {
    b.w.now = 0.4 + 0.05 * i;
    b.pass({});
  }
  // The thumb (8 long over a 66-point track) now holds the pointer at 70.
  const scrollbar::Thumb t = scrollbar::thumb(100, 1000, 100, b.offset);
  EXPECT_LE(t.start, 70);
  EXPECT_GT(t.start + t.length, 70);
  b.pass({up(8, 70)});
}

TEST(ScrollBar, DraggingKeepsTheGrabbedPointAndStopsAtTheEnd) {
  BarCase b;
  // The thumb runs 17..24 at offset 0; grab it 3 points in.
  b.pass({move(8, 20)});
  b.pass({down(8, 20)});
  b.pass({move(8, 40)});
  b.pass({move(8, 53)});
  // The pointer at 53 less the 3 grabbed points puts the thumb at 50, which is 33 past the track's
  // start. The thumb can travel 66 - 8 = 58 points for offsets 0 to 900, so the offset is about
  // 512.
  EXPECT_FLOAT_EQ(b.offset, (53 - 3 - 17) / 58.0f * 900);
  EXPECT_EQ(scrollbar::thumb(100, 1000, 100, b.offset).start, 50);
  b.pass({move(8, 400)});
  EXPECT_EQ(b.offset, 900);
  b.pass({up(8, 400)});
  // Moves back over the place of the first grab; had the drag survived the release, the offset
  // would change.
  EXPECT_FALSE(b.pass({move(8, 20)})) << "the grab ended with the release";
}

// With 80 points in a view of 100 the only valid offset is 0. Correcting 30 counts as a move even
// without input; afterwards a press on an arrow has nothing to change and returns false.
TEST(ScrollBar, ContentThatFitsForcesTheOffsetToZero) {
  BarCase b;
  b.total = 80;
  b.offset = 30;
  EXPECT_TRUE(b.pass({}));
  EXPECT_EQ(b.offset, 0);
  b.pass({move(8, 95)});
  EXPECT_FALSE(b.pass({down(8, 95)}));
  EXPECT_EQ(b.offset, 0);
}

// Mirroring swaps the ends: x = 95 steps back from 500 to 490 and x = 5 steps on to 500 again.
TEST(ScrollBar, AMirroredHorizontalBarStartsAtItsRightEnd) {
  BarCase b;
  b.vertical = false;
  b.rect = {{0, 0}, {100, 17}};
  b.offset = 500;
  b.pass({move(95, 8)}, true);
  b.pass({down(95, 8)}, true);
  EXPECT_EQ(b.offset, 490) << "the first arrow is at the right end";
  b.pass({up(95, 8)}, true);
  b.pass({down(5, 8)}, true);
  EXPECT_EQ(b.offset, 500);
}

// The row height is 17 and a page is 12 rows: -34 points give 2 rows, and one notch gives 3.
// Positive results scroll down, so the sign is opposite to the wheel's. With Ctrl or Shift the
// result is 0.
TEST(Wheel, RowsFromNotchesPointsAndPagesWithoutModifiers) {
  struct Case {
    const char* name;
    std::vector<tk::Event> events;
    float want;
  } cases[] = {
      {"one notch down is three lines", {tk::ev::Wheel{{0, -1}, tk::WheelUnit::Lines}}, 3},
      {"two notches up", {tk::ev::Wheel{{0, 2}, tk::WheelUnit::Lines}}, -6},
      {"points by the row height", {tk::ev::Wheel{{0, -34}, tk::WheelUnit::Points}}, 2},
      {"a page is the page rows", {tk::ev::Wheel{{0, -1}, tk::WheelUnit::Pages}}, 12},
      {"ctrl zooms", {tk::ev::Wheel{{0, -1}, tk::WheelUnit::Lines, kCtrl}}, 0},
      {"shift scrolls sideways",
       {tk::ev::Wheel{{0, -1}, tk::WheelUnit::Lines, {.shift = true}}},
       0},
      {"turns add up",
       {tk::ev::Wheel{{0, -1}, tk::WheelUnit::Lines}, tk::ev::Wheel{{0, -1}, tk::WheelUnit::Lines}},
       6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    canvas::Window w;
    w.pass(c.events, [&](tk::Ui& ui) {
      EXPECT_FLOAT_EQ(wheel_rows(ui, 17, 12), c.want);
      // Depends on the wheel_rows call before it in the same pass, and a result of 0 rows does not
      // mark the wheel as used.
      EXPECT_EQ(wheel_taken(ui), c.want != 0);
      EXPECT_EQ(ui.events().size(), c.events.size()) << "the wheel is read, not taken";
    });
    // The mark ends with its pass; a quiet pass afterwards must not still see it.
    w.pass({}, [&](tk::Ui& ui) { EXPECT_FALSE(wheel_taken(ui)); });
  }
}

TEST(Wheel, TakenOnlyInTheWindowThatUsedIt) {
  canvas::Window w;
  tk::ViewportState other{tk::Id::of("other")};
  w.pass({tk::ev::Wheel{{0, -1}, tk::WheelUnit::Lines}}, [&](tk::Ui& ui) {
    wheel_rows(ui, 17, 12);
    // The other window is in its pass of the same number.
    other.begin_pass({}, 0);
    tk::Ui second{w.ctx, other, nullptr};
    // Makes sure the two pass numbers really agree; otherwise a mark that kept only the pass
    // number would go unnoticed.
    EXPECT_EQ(second.pass_number(), ui.pass_number());
    EXPECT_FALSE(wheel_taken(second));
    other.end_pass();
    EXPECT_TRUE(wheel_taken(ui));
  });
}

}  // namespace
}  // namespace skerrydownloadmanager::winui
