/*
 * Runs passes of small clickable areas through the test harness and checks which id holds the
 * focus. A request or a key takes effect when the pass ends, so h.root().focused() shows the
 * result right after the frame, while the Response an area gets shows it one pass later. For that
 * reason the tests set the focus in one frame and act on it in the next. An area keeps its focus
 * only while it is drawn, so the bodies draw the areas again each time.
 */
#include <gtest/gtest.h>

#include <optional>

#include "harness.hpp"

namespace {

using tktest::box;
using tktest::press;

// Four focusables in pass order: A B C in a row, D under A.
struct Grid {
  // Ids and rectangles share an index, and the tests name their expected focus by it: 0 is A and 3
  // is D.
  tk::Id ids[4] = {tk::Id::of("A"), tk::Id::of("B"), tk::Id::of("C"), tk::Id::of("D")};
  tk::Rect rects[4] = {box(0, 0), box(20, 0), box(40, 0), box(0, 20)};
  tk::KeyFilter filter;

  void draw(tk::Ui& ui) {
    for (int i = 0; i < 4; ++i) {
      auto r = ui.interact(rects[i], ids[i], tk::Sense::clicks());
      // Only the area that has the focus in this pass sets the filter. It does so in the same pass
      // that brings the key, which is early enough because the key moves the focus at the pass's
      // end.
      if (r.has_focus) ui.set_key_filter(ids[i], filter);
    }
  }
};

TEST(Focus, KeysMoveTheFocusAtPassEnd) {
  constexpr tk::Modifiers shift{.shift = true};
  struct Case {
    const char* name;
    int start;  // -1: nothing focused
    tk::ev::Key key;
    tk::KeyFilter kept;
    // Index of the area focused afterwards, or -1 for none.
    int want;
  } cases[] = {
      {"tab from nothing", -1, press(tk::Key::Tab), {}, 0},
      {"tab", 0, press(tk::Key::Tab), {}, 1},
      {"tab wraps", 3, press(tk::Key::Tab), {}, 0},
      {"shift tab from nothing", -1, press(tk::Key::Tab, shift), {}, 3},
      {"shift tab wraps", 0, press(tk::Key::Tab, shift), {}, 3},
      {"shift tab", 1, press(tk::Key::Tab, shift), {}, 0},
      {"right", 0, press(tk::Key::ArrowRight), {}, 1},
      {"left", 1, press(tk::Key::ArrowLeft), {}, 0},
      {"down", 0, press(tk::Key::ArrowDown), {}, 3},
      {"up", 3, press(tk::Key::ArrowUp), {}, 0},
      {"nothing further right", 2, press(tk::Key::ArrowRight), {}, 2},
      {"arrows need a focus", -1, press(tk::Key::ArrowRight), {}, -1},
      {"kept tab", 0, press(tk::Key::Tab), {.tab = true}, 0},
      {"kept horizontal", 0, press(tk::Key::ArrowRight), {.horizontal = true}, 0},
      {"vertical kept, horizontal moves", 0, press(tk::Key::ArrowRight), {.vertical = true}, 1},
      {"kept vertical", 0, press(tk::Key::ArrowDown), {.vertical = true}, 0},
      {"escape drops the focus", 1, press(tk::Key::Escape), {}, -1},
      {"kept escape", 1, press(tk::Key::Escape), {.escape = true}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new harness for each case, so no focus carries over from the one before.
    tktest::Harness h;
    Grid g;
    g.filter = c.kept;
    // Sets the starting focus in a frame without keys, so that the key in the next frame finds it
    // in place.
    h.frame({}, [&](tk::Ui& ui) {
      g.draw(ui);
      if (c.start >= 0) ui.request_focus(g.ids[c.start]);
    });
    h.frame({c.key}, [&](tk::Ui& ui) { g.draw(ui); });
    std::optional<tk::Id> want;
    if (c.want >= 0) want = g.ids[c.want];
    EXPECT_EQ(h.root().focused(), want);
  }
}

TEST(Focus, GainedAndLostShowInTheNextPass) {
  tktest::Harness h;
  Grid g;
  h.frame({}, [&](tk::Ui& ui) {
    g.draw(ui);
    ui.request_focus(g.ids[0]);
  });
  tk::Response a, b;
  // Tab arrives here, yet both responses still show the state from before it: A has just gained
  // the focus and B does not have it.
  h.frame({press(tk::Key::Tab)}, [&](tk::Ui& ui) {
    a = ui.interact(g.rects[0], g.ids[0], tk::Sense::clicks());
    b = ui.interact(g.rects[1], g.ids[1], tk::Sense::clicks());
  });
  EXPECT_TRUE(a.gained_focus);  // from the request of the pass before
  EXPECT_FALSE(b.has_focus);
  h.frame({}, [&](tk::Ui& ui) {
    a = ui.interact(g.rects[0], g.ids[0], tk::Sense::clicks());
    b = ui.interact(g.rects[1], g.ids[1], tk::Sense::clicks());
  });
  EXPECT_TRUE(a.lost_focus);
  EXPECT_TRUE(b.gained_focus);
  EXPECT_TRUE(b.has_focus);
}

TEST(Focus, AControlThatIsGoneLosesItAndAPressOnNothingDropsIt) {
  tktest::Harness h;
  Grid g;
  h.frame({}, [&](tk::Ui& ui) {
    g.draw(ui);
    ui.request_focus(g.ids[2]);
  });
  // C holds the focus but is not drawn in this pass, and that alone clears it.
  h.frame({}, [&](tk::Ui& ui) { ui.interact(g.rects[0], g.ids[0], tk::Sense::clicks()); });
  EXPECT_EQ(h.root().focused(), std::nullopt);

  // Gives B the focus first, so that the press below has something to drop.
  h.frame({}, [&](tk::Ui& ui) {
    g.draw(ui);
    ui.request_focus(g.ids[1]);
  });
  h.frame({tktest::down(100, 100), tktest::up(100, 100)}, [&](tk::Ui& ui) { g.draw(ui); });
  EXPECT_EQ(h.root().focused(), std::nullopt);
}

TEST(Focus, APressFocusesAFocusableButNotAClickOnlyArea) {
  tktest::Harness h;
  const tk::Id field = tk::Id::of("field"), caption = tk::Id::of("caption");
  auto draw = [&](tk::Ui& ui) {
    ui.interact(box(0, 0), field, tk::Sense::clicks());
    ui.interact(box(20, 0), caption, tk::Sense::clicks_only());
  };
  h.frame({}, draw);
  h.frame({tktest::down(5, 5), tktest::up(5, 5)}, draw);
  EXPECT_EQ(h.root().focused(), field);
  // Pressing the caption does more than fail to take the focus: it also takes it away from the
  // field.
  h.frame({tktest::down(25, 5), tktest::up(25, 5)}, draw);
  EXPECT_EQ(h.root().focused(), std::nullopt);
}

TEST(Focus, MoveAndSurrender) {
  tktest::Harness h;
  Grid g;
  h.frame({}, [&](tk::Ui& ui) {
    g.draw(ui);
    // With nothing focused, going back starts from the end of the pass, as Shift+Tab does, and
    // lands on D.
    ui.move_focus(tk::FocusDirection::Previous);
  });
  EXPECT_EQ(h.root().focused(), g.ids[3]);
  h.frame({}, [&](tk::Ui& ui) {
    g.draw(ui);
    ui.surrender_focus(g.ids[0]);  // not the focused one: nothing changes
  });
  EXPECT_EQ(h.root().focused(), g.ids[3]);
  h.frame({}, [&](tk::Ui& ui) {
    g.draw(ui);
    ui.surrender_focus(g.ids[3]);
  });
  EXPECT_EQ(h.root().focused(), std::nullopt);
}

}  // namespace

namespace {

// Controls drawn before a focus move see it only in a pass of their own.
TEST(Focus, AFocusMovedAtPassEndBringsAnotherFrame) {
  tktest::Harness h;
  Grid g;
  h.frame({}, [&](tk::Ui& ui) { g.draw(ui); });
  EXPECT_FALSE(h.ctx.next_repaint());
  h.frame({press(tk::Key::Tab)}, [&](tk::Ui& ui) { g.draw(ui); });
  EXPECT_TRUE(h.ctx.next_repaint());
  // Neither input nor focus changes in this frame, so the request made by the last one must not
  // repeat itself.
  h.frame({}, [&](tk::Ui& ui) { g.draw(ui); });
  EXPECT_FALSE(h.ctx.next_repaint());
}

TEST(Focus, MoveFocusAfterTakesTheNextFocusableInPassOrder) {
  struct Case {
    const char* name;
    tk::Id after;
    int want;
  } cases[] = {
      {"after a hover area", tk::Id::of("gap"), 2},
      {"after the last", tk::Id::of("D"), 0},
      {"after an area not in the pass", tk::Id::of("gone"), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tktest::Harness h;
    Grid g;
    auto body = [&](tk::Ui& ui) {
      for (int i = 0; i < 4; ++i) {
        // Drawn between B and C. It can't take the focus itself but still marks a place in the
        // pass, so the move after it goes to C.
        if (i == 2) ui.interact(box(30, 0), tk::Id::of("gap"), tk::Sense::hover());
        ui.interact(g.rects[i], g.ids[i], tk::Sense::clicks());
      }
    };
    h.frame({}, body);
    h.frame({}, [&](tk::Ui& ui) {
      body(ui);
      // Comes after the body, when the pass has already seen the areas. An id it has not seen
      // leads to the first focusable, the same as wrapping round after D.
      ui.move_focus_after(c.after);
    });
    EXPECT_EQ(h.root().focused(), g.ids[c.want]);
  }
}

}  // namespace
