/*
 * Feeds made-up input through whole frames and checks the response that each interaction area
 * returns. Events queued for a frame are seen by the areas registered in that frame's body, while
 * hovering goes by the areas of the pass before, so most tests run a frame without input first.
 * Focus, presses and click counts carry over between frames inside the context, keyed by id. Time
 * moves only when a test sets the harness clock.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "harness.hpp"

namespace {

using tktest::box;
using tktest::down;
using tktest::move;
using tktest::press;
using tktest::up;

// Passed again in each frame, since the id is what ties an area to its state from the frame
// before.
const tk::Id kButton = tk::Id::of("button", 0, 0);

TEST(Interaction, KeyboardClickUnlessAnEarlierControlTookTheKey) {
  struct Case {
    const char* name;
    tk::Key key;
    bool focused;
    // An earlier control has removed Enter from the frame's events before the button is reached.
    bool taken_before;
    bool clicked;
  } cases[] = {
      {"enter", tk::Key::Enter, true, false, true},
      {"space", tk::Key::Space, true, false, true},
      {"not focused", tk::Key::Enter, false, false, false},
      {"enter taken out of the list", tk::Key::Enter, true, true, false},
      {"another key", tk::Key::A, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new harness for each case, so that focus from one does not leak into the next.
    tktest::Harness h;
    // Focus is asked for a frame ahead, so it is in force when the key arrives.
    h.frame({}, [&](tk::Ui& ui) {
      ui.interact(box(0, 0), kButton, tk::Sense::clicks());
      if (c.focused) ui.request_focus(kButton);
    });
    tk::Response r;
    h.frame({press(c.key)}, [&](tk::Ui& ui) {
      // The body edits the frame's own event list, so whatever runs later in the same body no
      // longer sees the key. Order in the body therefore decides who gets it.
      if (c.taken_before)
        std::erase_if(ui.events(),
                      [](const tk::Event& e) { return tk::is_key_press(e, tk::Key::Enter); });
      r = ui.interact(box(0, 0), kButton, tk::Sense::clicks());
    });
    EXPECT_EQ(r.clicked, c.clicked);
    if (c.clicked) {
      EXPECT_EQ(r.click_source, tk::ClickSource::Keyboard);
    }
  }
}

TEST(Interaction, AnAssistiveClickNamesItsSource) {
  tktest::Harness h;
  h.frame({}, [&](tk::Ui& ui) { ui.interact(box(0, 0), kButton, tk::Sense::clicks()); });
  tk::Response r;
  // The action names its target by id, so neither the pointer nor focus has to be on the button.
  h.frame({tk::ev::Accessibility{kButton, tk::ev::Action::Click}},
          [&](tk::Ui& ui) { r = ui.interact(box(0, 0), kButton, tk::Sense::clicks()); });
  EXPECT_TRUE(r.clicked);
  EXPECT_EQ(r.click_source, tk::ClickSource::Assistive);
}

TEST(Interaction, TheTopmostAreaOfTheLastPassIsHovered) {
  const tk::Id back = tk::Id::of("back"), middle = tk::Id::of("middle"),
               front = tk::Id::of("front"), later = tk::Id::of("later");
  tktest::Harness h;
  tk::Response rb, rm, rf, rl;
  // The foreground area is registered first, which shows that the layer outranks the order of
  // registration; order decides only within one layer. The boxes shrink from 100 to 80, 70 and 50
  // points, so each pointer position below picks out a different set.
  auto draw = [&](tk::Ui& ui) {
    ui.set_layer(tk::Layer::Foreground);
    rf = ui.interact(box(0, 0, 50, 50), front, tk::Sense::clicks());
    ui.set_layer(tk::Layer::Background);
    rb = ui.interact(box(0, 0, 100, 100), back, tk::Sense::clicks());
    ui.set_layer(tk::Layer::Middle);
    rm = ui.interact(box(0, 0, 80, 80), middle, tk::Sense::clicks());
    rl = ui.interact(box(0, 0, 70, 70), later, tk::Sense::hover());
  };
  h.frame({move(10, 10)}, draw);
  // The first pass had no areas yet to hover.
  EXPECT_FALSE(rf.hovered || rb.hovered || rm.hovered || rl.hovered);
  // No move event is queued: the pointer stays where the last frame left it.
  h.frame({}, draw);
  EXPECT_TRUE(rf.hovered);
  EXPECT_FALSE(rb.hovered || rm.hovered || rl.hovered);
  // (60, 60) lies outside the 50-point box but inside those of 70, 80 and 100.
  h.frame({move(60, 60)}, draw);
  EXPECT_TRUE(rl.hovered);  // registered later in the same layer than middle
  EXPECT_FALSE(rm.hovered || rf.hovered || rb.hovered);
  h.frame({move(90, 90)}, draw);
  EXPECT_TRUE(rb.hovered);
  h.frame({tk::ev::PointerGone{}}, draw);
  EXPECT_FALSE(rf.hovered || rb.hovered || rm.hovered || rl.hovered);
}

TEST(Interaction, AClickMovesLessThanSixPoints) {
  struct Case {
    float dx;
    bool click;
  } cases[] = {{0, true}, {5.9f, true}, {6, false}, {40, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dx);
    tktest::Harness h;
    // One response per frame: 0 registers the area, 1 presses, 2 moves and 3 releases. The indexes
    // rely on the body running once in each frame.
    std::vector<tk::Response> seen;
    auto draw = [&](tk::Ui& ui) {
      seen.push_back(ui.interact(box(0, 0, 100, 20), kButton, tk::Sense::clicks_and_drags()));
    };
    h.frame({}, draw);
    h.frame({move(10, 10), down(10, 10)}, draw);
    // Even the longest move ends at x = 50, well inside the 100-point box, so distance alone turns
    // the click into a drag.
    h.frame({move(10 + c.dx, 10)}, draw);
    h.frame({up(10 + c.dx, 10)}, draw);
    EXPECT_TRUE(seen[1].pointer_down);
    EXPECT_EQ(seen[3].clicked, c.click);
    EXPECT_EQ(seen[2].drag_started, !c.click);
    EXPECT_EQ(seen[2].dragged, !c.click);
    EXPECT_EQ(seen[3].drag_stopped, !c.click);
    if (!c.click) {
      // The first delta covers the whole way from the press, with the six points not taken off: a
      // move of 6 gives {6, 0}.
      EXPECT_EQ(seen[2].drag_delta, (tk::Vec2{c.dx, 0}));
    }
  }
}

TEST(Interaction, AFiveSecondPressIsStillAClick) {
  tktest::Harness h;
  tk::Response r;
  auto draw = [&](tk::Ui& ui) { r = ui.interact(box(0, 0), kButton, tk::Sense::clicks()); };
  h.frame({}, draw);
  h.frame({move(5, 5), down(5, 5)}, draw);
  for (int i = 1; i <= 5; ++i) {
    // Only the clock moves; a held press has to last through frames without events.
    h.now = i;
    h.frame({}, draw);
    EXPECT_TRUE(r.pointer_down);
  }
  h.frame({up(5, 5)}, draw);
  EXPECT_TRUE(r.clicked);
  EXPECT_EQ(r.click_source, tk::ClickSource::Pointer);
}

TEST(Interaction, AReleaseOffTheAreaOrAPressElsewhereIsNoClick) {
  tktest::Harness h;
  tk::Response a, b;
  const tk::Id other = tk::Id::of("other");
  auto draw = [&](tk::Ui& ui) {
    a = ui.interact(box(0, 0), kButton, tk::Sense::clicks());
    // The two boxes meet at x = 10, so moving from 8 to 12 crosses over in 4 points, too few to
    // count as a drag.
    b = ui.interact(box(10, 0), other, tk::Sense::clicks());
  };
  h.frame({}, draw);
  // Pressed on one, let go on its neighbour within the slop: neither is clicked.
  h.frame({down(8, 5), up(12, 5)}, draw);
  EXPECT_FALSE(a.clicked);
  EXPECT_FALSE(b.clicked);
  // Two full clicks in one frame at the same clock time: one response reports both the click and
  // the double click.
  h.frame({down(3, 5), up(3, 5), down(3, 5), up(3, 5)}, draw);
  EXPECT_TRUE(a.clicked);
  EXPECT_TRUE(a.double_clicked);
}

TEST(Interaction, DoubleTripleAndSecondaryClicks) {
  tktest::Harness h;
  tk::Response r;
  auto draw = [&](tk::Ui& ui) { r = ui.interact(box(0, 0), kButton, tk::Sense::clicks()); };
  h.frame({}, draw);
  h.frame({down(5, 5), up(5, 5)}, draw);
  EXPECT_TRUE(r.clicked);
  EXPECT_FALSE(r.double_clicked);
  h.now = 0.2;
  h.frame({down(5, 5), up(5, 5)}, draw);
  EXPECT_TRUE(r.double_clicked);
  h.now = 0.4;
  h.frame({down(5, 5), up(5, 5)}, draw);
  EXPECT_TRUE(r.triple_clicked);
  // 1.6 seconds after the last click the count starts over, whereas gaps of 0.2 kept it running.
  h.now = 2;
  h.frame({down(5, 5), up(5, 5)}, draw);
  EXPECT_FALSE(r.double_clicked || r.triple_clicked);
  // A secondary click has its own flag and leaves the plain one unset.
  h.frame({down(5, 5, tk::PointerButton::Secondary), up(5, 5, tk::PointerButton::Secondary)}, draw);
  EXPECT_TRUE(r.secondary_clicked);
  EXPECT_FALSE(r.clicked);
}

TEST(Interaction, HoverTextShowsAfterHalfASecondAndAsksForThatFrame) {
  tktest::Harness h;
  tk::Response r;
  auto draw = [&](tk::Ui& ui) {
    r = ui.interact(box(0, 0), kButton, tk::Sense::hover());
    // The text is offered in every frame, and the response carries it only once the delay is over.
    ui.hover_text(r, "the whole text");
  };
  h.frame({move(5, 5)}, draw);
  h.now = 0.1;
  h.frame({}, draw);  // hovered from now on
  EXPECT_TRUE(r.hovered);
  EXPECT_EQ(r.hover_text, std::nullopt);
  ASSERT_TRUE(h.ctx.next_repaint());
  // The repaint is a time on the harness clock, not a delay: hovering began at 0.1, in the second
  // frame, and 0.1 + 0.5 = 0.6.
  EXPECT_DOUBLE_EQ(*h.ctx.next_repaint(), 0.6);
  h.now = 0.6;
  h.frame({}, draw);
  // The delay counts as over at exactly 0.6, so the frame that was asked for is the one that shows
  // the text.
  EXPECT_EQ(r.hover_text, "the whole text");
  EXPECT_EQ(h.root().tooltip(), "the whole text");
}

}  // namespace
