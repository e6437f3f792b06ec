/*
 * Checks how a dialog's size and position are worked out, and what is remembered about them
 * between frames. The first three tests are tables over functions that take plain values and no
 * context. The others build a fresh harness and run it frame by frame, because there an answer
 * depends on what earlier frames stored. Their steps build on each other, so moving or dropping
 * one changes what the later ones expect.
 */
#include <gtest/gtest.h>

#include "harness.hpp"
#include "skerrydownloadmanager/dialogs/place.hpp"

namespace {

namespace dialogs = skerrydownloadmanager::dialogs;

// Cases give a window by its centre because that is the point the dialog is placed around: {800,
// 450} with {1000, 600} becomes {300, 150} to {1300, 750}.
tk::Rect around(tk::Pos2 c, tk::Vec2 size) {
  return {{c.x - size.x / 2, c.y - size.y / 2}, {c.x + size.x / 2, c.y + size.y / 2}};
}

// The wanted corners lie 3 points further left and 14.5 further up than half the given size: 800 -
// 200 - 3 = 597, and 450 - 64 - 14.5 = 371.5, which rounds to 372.
TEST(Place, CentresOnTheMainWindowInsideTheWorkArea) {
  const tk::Rect wide_area{{0, 0}, {3000, 2000}};
  struct Case {
    const char* name;
    tk::Rect main;
    std::optional<tk::Rect> work;
    tk::Vec2 size;
    float zoom;
    tk::Pos2 want;
  } cases[] = {
      {"far from the edges, 371.5 rounds up",
       around({800, 450}, {1000, 600}),
       wide_area,
       {400, 128},
       1,
       {597, 372}},
      {"no work area: centred as it is",
       around({800, 450}, {1000, 600}),
       std::nullopt,
       {400, 128},
       1,
       {597, 372}},
      {"near the right edge: pulled back by the margin",
       around({2900, 450}, {200, 200}),
       wide_area,
       {400, 128},
       1,
       {3000 - 16 - 400, 372}},
      {"the margin shrinks with the zoom",
       around({2900, 450}, {200, 200}),
       wide_area,
       {400, 128},
       2,
       {3000 - 8 - 400, 372}},
      {"near the bottom edge",
       around({800, 1990}, {200, 200}),
       wide_area,
       {400, 128},
       1,
       {597, 2000 - 40 - 128}},
      {"larger than the area: sticks to its left and top",
       around({500, 400}, {200, 200}),
       tk::Rect{{100, 50}, {600, 450}},
       {900, 700},
       1,
       {100, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Near the right edge centring gives 2900 - 203 = 2697, beyond the limit 3000 - 16 - 400 =
    // 2584, so the limit wins. In the last case that limit is 600 - 16 - 900 = -316, left of the
    // area itself, so the left and top edges must win over the right and bottom ones.
    EXPECT_EQ(dialogs::centred(c.main, c.work, c.size, c.zoom), c.want);
  }
}

// A scroll bar takes 17 points from the other direction. A height of 506 cut to 440 widens 430 to
// 447; a width cut to 300 raises 96 to 113; and 110 + 17 = 127 is cut again to a room of 120.
TEST(ShownSize, FitsTheRoomWithRoomForTheOtherScrollBar) {
  struct Case {
    const char* name;
    std::optional<tk::Vec2> room;
    tk::Vec2 size;
    tk::Vec2 want;
  } cases[] = {
      {"fits", tk::Vec2{1000, 700}, {400, 96}, {400, 96}},
      {"no room known", std::nullopt, {4000, 3000}, {4000, 3000}},
      {"too tall: a vertical bar widens it", tk::Vec2{624, 440}, {430, 506}, {447, 440}},
      {"too wide, not too tall: the height grows, the width is the room",
       tk::Vec2{300, 700},
       {400, 96},
       {300, 113}},
      {"too wide and the grown height clamped", tk::Vec2{300, 120}, {400, 110}, {300, 120}},
      {"the room is never less than 120 points", tk::Vec2{50, 60}, {400, 400}, {120, 120}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(dialogs::fit_to_room(c.room, c.size), c.want);
  }
}

// Five lines where three are held give 2 × 13 = 26. Fewer lines than held give 0, never a negative
// growth.
TEST(Growth, ThirteenPointsForEachLineBeyondThoseHeld) {
  struct Case {
    int lines, held;
    float want;
  } cases[] = {{3, 3, 0}, {1, 3, 0}, {5, 3, 26}, {2, 1, 13}, {0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lines << " lines, " << c.held << " held");
    EXPECT_EQ(dialogs::growth_for(c.lines, c.held), c.want);
  }
}

TEST(Place, IsRememberedUntilTheZoomChangesOrItIsForgotten) {
  tktest::Harness h;
  const tk::Id key = dialogs::dialog_key("confirm-Delete queue");
  std::optional<tk::Pos2> at;
  // Without a main rectangle there is no answer, and none may be remembered either, or the next
  // frame could not return {597, 372}.
  h.frame({}, [&](tk::Ui& ui) { at = dialogs::place(ui, key, {400, 128}); });
  EXPECT_EQ(at, std::nullopt) << "no main window yet";

  dialogs::set_main_rect(h.ctx, around({800, 450}, {1000, 600}), 1);
  h.frame({}, [&](tk::Ui& ui) { at = dialogs::place(ui, key, {400, 128}); });
  EXPECT_EQ(at, (tk::Pos2{597, 372}));
  // The main window moves; the dialog stays where it was put (or dragged).
  dialogs::set_main_rect(h.ctx, around({300, 300}, {400, 300}), 1);
  h.frame({}, [&](tk::Ui& ui) { at = dialogs::place(ui, key, {400, 128}); });
  EXPECT_EQ(at, (tk::Pos2{597, 372}));

  // Forgetting makes the next frame centre on the moved window: 300 - 203 = 97, and 300 - 78.5 =
  // 221.5, rounded to 222.
  dialogs::forget_place(h.ctx, key);
  h.frame({}, [&](tk::Ui& ui) { at = dialogs::place(ui, key, {400, 128}); });
  EXPECT_EQ(at, (tk::Pos2{97, 222}));

  // At zoom 2 the stored rectangle (measured at zoom 1) is half as large in points.
  h.ctx.change_zoom(2);
  // No forget_place here: the zoom change alone must drop the remembered {97, 222}. The main
  // window's centre is now {150, 150}, and half the dialog is 50 + 3 by 25 + 14.5.
  h.frame({}, [&](tk::Ui& ui) { at = dialogs::place(ui, key, {100, 50}); });
  EXPECT_EQ(at, (tk::Pos2{std::round(150 - 53.f), std::round(150 - 39.5f)}));
}

TEST(Grow, TheBodysGrowthIsReadBackByNameAndAsksOneFrame) {
  tktest::Harness h;
  const std::string name = "confirm-Delete queue";
  // A body runs in the dialog's own viewport.
  auto in_dialog = [&](int lines) {
    h.frame({}, [&](tk::Ui& ui) {
      ui.show_viewport_immediate(dialogs::viewport_of(name), tk::window_builder(),
                                 [&](tk::Ui& d) { dialogs::grow_to(d, name, lines, 3); });
    });
  };
  in_dialog(5);
  EXPECT_EQ(dialogs::grow_extra(h.ctx, name), 26);
  EXPECT_TRUE(h.ctx.next_repaint().has_value());
  // Moving the clock on tells a new request from the one left by the first call: a repaint due
  // before 10 is the old one.
  h.now = 10;
  in_dialog(5);
  const auto next = h.ctx.next_repaint();
  EXPECT_TRUE(!next || *next < 10) << "the same growth again asks no new frame";
  // Two lines fit in the three held, so the stored 26 must go back to 0 rather than stay at its
  // largest.
  in_dialog(2);
  EXPECT_EQ(dialogs::grow_extra(h.ctx, name), 0);
}

TEST(FollowScale, FalseInTheFirstFrameThenTrueOnlyOnAChange) {
  tktest::Harness h;
  const tk::Id key = dialogs::dialog_key("notice");
  std::vector<bool> seen;
  for (float ppp : {1.5f, 1.5f, 2.f, 2.f}) {
    // The scale is set before the frame runs, as follow_scale compares it with the one recorded
    // under the key. The first 1.5 has nothing to compare with and counts as no change; the first
    // 2 differs from 1.5; the second 2 does not.
    h.root().info().pixels_per_point = ppp;
    h.frame({}, [&](tk::Ui& ui) { seen.push_back(dialogs::follow_scale(ui, key)); });
  }
  EXPECT_EQ(seen, (std::vector<bool>{false, false, true, false}));
}

}  // namespace
