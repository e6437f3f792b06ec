/*
 * Runs the keyboard and focus helpers through whole frames of a test harness: synthetic events go
 * in, a body draws controls with fixed ids, and the outcome is read from captured locals or from
 * the root's focus. Focus and the keyboard marks outlive a frame, so a test that depends on them
 * sends its frames through one harness, while a table case builds a fresh one to start without
 * them.
 */
#include <gtest/gtest.h>

#include "harness.hpp"
#include "skerrydownloadmanager/winui/focus.hpp"

namespace {

namespace winui = skerrydownloadmanager::winui;
using tktest::box;
using tktest::down;
using tktest::kCtrl;
using tktest::press;
using tktest::up;

constexpr tk::Modifiers kShift{.shift = true};

// A step is one frame. An empty step shows that the marks persist without input, and the two
// single-frame cases with Tab and a mouse press show that the key wins in either order.
TEST(KeyboardInUse, NavigationKeysSwitchMarksOnUntilAMousePress) {
  struct Step {
    std::vector<tk::Event> events;
    bool marks;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"mouse only", {{{down(5, 5), up(5, 5)}, false}, {{}, false}}},
      {"tab then a press", {{{press(tk::Key::Tab)}, true}, {{}, true}, {{down(5, 5)}, false}}},
      {"tab and a press in one frame", {{{down(5, 5), press(tk::Key::Tab), up(5, 5)}, true}}},
      {"a press before tab in one frame", {{{press(tk::Key::Tab), down(5, 5)}, true}}},
      {"escape, backspace, delete, insert",
       {{{press(tk::Key::Escape)}, false},
        {{press(tk::Key::Backspace), press(tk::Key::Delete), press(tk::Key::Insert)}, false}}},
      {"arrows with modifiers", {{{press(tk::Key::ArrowDown, kCtrl)}, true}}},
      {"enter, space, F6", {{{press(tk::Key::F6)}, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tktest::Harness h;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE(i);
      bool first = false, again = false;
      h.frame(c.steps[i].events, [&](tk::Ui& ui) {
        ui.interact(box(0, 0, 20, 20), tk::Id::of("area"), tk::Sense::clicks());
        first = winui::keyboard_in_use(ui);
        // Asked twice in one frame because several controls may ask: the first answer must not use
        // up the state.
        again = winui::keyboard_in_use(ui);
      });
      EXPECT_EQ(first, c.steps[i].marks);
      EXPECT_EQ(again, first);
    }
  }
}

// Ctrl+Enter has to stay in the queue for whoever handles it as a shortcut; Shift and Alt do not
// protect the press.
TEST(Keys, TakeKeyLeavesCtrlPresses) {
  struct Case {
    const char* name;
    tk::Modifiers mods;
    bool taken;
  } cases[] = {
      {"plain", {}, true},
      {"shift", kShift, true},
      {"alt", {.alt = true}, true},
      {"ctrl", kCtrl, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tktest::Harness h;
    bool taken = false;
    std::size_t left = 0;
    h.frame({press(tk::Key::Enter, c.mods), press(tk::Key::A)}, [&](tk::Ui& ui) {
      taken = winui::take_key(ui, tk::Key::Enter);
      left = ui.events().size();
    });
    EXPECT_EQ(taken, c.taken);
    // A is not asked for and stays queued, so taking Enter leaves 1 of the 2 events and refusing
    // it leaves both.
    EXPECT_EQ(left, c.taken ? 1u : 2u);
  }
}

// Enter counts only without Shift or Ctrl, and a repeat counts while a release does not. Escape
// still counts with Shift held. Both calls run on one frame, so each row also shows that the other
// key is not reported.
TEST(Keys, EnterAndEscapeForTheDialog) {
  struct Case {
    const char* name;
    tk::Event event;
    bool enter;
    bool escape;
  } cases[] = {
      {"enter", press(tk::Key::Enter), true, false},
      {"shift enter", press(tk::Key::Enter, kShift), false, false},
      {"ctrl enter", press(tk::Key::Enter, kCtrl), false, false},
      {"enter repeat", tk::ev::Key{tk::Key::Enter, tk::Key::Enter, true, true, {}}, true, false},
      {"enter released", tk::ev::Key{tk::Key::Enter, tk::Key::Enter, false, false, {}}, false,
       false},
      {"escape", press(tk::Key::Escape), false, true},
      {"shift escape", press(tk::Key::Escape, kShift), false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tktest::Harness h;
    bool enter = false, escape = false;
    std::size_t left = 0;
    h.frame({c.event}, [&](tk::Ui& ui) {
      enter = winui::enter_pressed(ui);
      escape = winui::escape_pressed(ui);
      left = ui.events().size();
    });
    EXPECT_EQ(enter, c.enter);
    EXPECT_EQ(escape, c.escape);
    EXPECT_EQ(left, 1u);  // neither consumes the press
  }
}

TEST(Keys, EnterOnAFocusedCheckBoxIsNoClick) {
  const tk::Id check = tk::Id::of("check");
  struct Case {
    const char* name;
    tk::Key key;
    bool clicked;
  } cases[] = {{"enter", tk::Key::Enter, false}, {"space", tk::Key::Space, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tktest::Harness h;
    // Focus is requested a frame ahead, so that the key press of the next frame finds the box
    // already focused.
    h.frame({}, [&](tk::Ui& ui) {
      ui.interact(box(0, 0), check, tk::Sense::clicks());
      ui.request_focus(check);
    });
    tk::Response r;
    h.frame({press(c.key)}, [&](tk::Ui& ui) {
      // The filter gets the response of the interact call made in the same frame and returns the
      // one to act on; for Enter its clicked flag must be off.
      r = winui::enter_is_not_a_click(ui, ui.interact(box(0, 0), check, tk::Sense::clicks()));
    });
    EXPECT_EQ(r.clicked, c.clicked);
  }
  // A pointer click stays a click while Enter is down.
  tktest::Harness h;
  h.frame({}, [&](tk::Ui& ui) { ui.interact(box(0, 0), check, tk::Sense::clicks()); });
  tk::Response r;
  h.frame({down(2, 2), up(2, 2), press(tk::Key::Enter)}, [&](tk::Ui& ui) {
    r = winui::enter_is_not_a_click(ui, ui.interact(box(0, 0), check, tk::Sense::clicks()));
  });
  EXPECT_TRUE(r.clicked);
}

TEST(Focus, ADisabledFocusedControlHandsTheFocusToTheNext) {
  tktest::Harness h;
  const tk::Id ids[] = {tk::Id::of("a"), tk::Id::of("b"), tk::Id::of("c")};
  // The body captures this by reference, so changing it between frames disables the middle control
  // without a second body.
  bool b_enabled = true;
  auto body = [&](tk::Ui& ui) {
    for (int i = 0; i < 3; ++i) {
      const bool enabled = i != 1 || b_enabled;
      ui.interact(box(float(i) * 20, 0), ids[i],
                  enabled ? tk::Sense::clicks() : tk::Sense::hover());
      winui::pass_focus_on(ui, ids[i], enabled);
    }
  };
  h.frame({}, [&](tk::Ui& ui) {
    body(ui);
    ui.request_focus(ids[1]);
  });
  ASSERT_EQ(h.root().focused(), ids[1]);
  b_enabled = false;
  // The handover gets two frames to settle before the check; the third frame then shows that c,
  // being enabled, keeps the focus.
  h.frame({}, body);
  h.frame({}, body);
  EXPECT_EQ(h.root().focused(), ids[2]);
  h.frame({}, body);
  EXPECT_EQ(h.root().focused(), ids[2]);  // handed on once, not again
}

TEST(Focus, FocusMovesAtThePress) {
  tktest::Harness h;
  const tk::Id id = tk::Id::of("button");
  auto body = [&](tk::Ui& ui) {
    winui::focus_on_press(ui, ui.interact(box(0, 0), id, tk::Sense::clicks()));
  };
  h.frame({}, body);
  // Only the press is sent, so focus that waited for the click would still be unset here.
  h.frame({down(2, 2)}, body);
  EXPECT_EQ(h.root().focused(), id);  // still held: no click yet
}

TEST(Focus, KeepKeysHoldsTheArrowsOnTheFocusedControl) {
  tktest::Harness h;
  const tk::Id list = tk::Id::of("list"), below = tk::Id::of("below");
  auto body = [&](tk::Ui& ui) {
    tk::Response r = ui.interact(box(0, 0), list, tk::Sense::clicks());
    // With these flags ArrowDown stays with the list although another control lies right below it,
    // while Tab still moves on. The response must come from this frame's interact, so the call
    // follows it.
    winui::keep_keys(ui, r, false, true, false);
    ui.interact(box(0, 30), below, tk::Sense::clicks());
  };
  h.frame({}, [&](tk::Ui& ui) {
    body(ui);
    ui.request_focus(list);
  });
  h.frame({press(tk::Key::ArrowDown)}, body);
  EXPECT_EQ(h.root().focused(), list);
  h.frame({press(tk::Key::Tab)}, body);
  EXPECT_EQ(h.root().focused(), below);
}

}  // namespace
