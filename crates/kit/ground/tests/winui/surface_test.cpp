/*
 * Checks how window coordinates are mirrored and snapped to pixels, and how colours and widget ids
 * are derived. Mirroring is scoped state: a Surface sets the axis that block_l follows, and the
 * end of its scope brings back the one before. The conversions run over tables of cases, traced by
 * name or value, while the id and caption tests drive whole frames through the harness because
 * they need a live ui.
 */
#include <gtest/gtest.h>

#include <imgui.h>
#include <cmath>
#include <limits>

#include "harness.hpp"
#include "skerrydownloadmanager/winui/ids.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"
#include "special_floats.hpp"

namespace {

namespace winui = skerrydownloadmanager::winui;
using winui_test::kNaN;

TEST(Surface, OnlyTheTopEntryCounts) {
  EXPECT_FALSE(winui::axis());
  {
    auto mirrored = winui::Surface::enter_if(true, 0, 400);
    EXPECT_EQ(winui::axis(), 400.f);
    {
      // A plain entry on top hides the mirrored one beneath it, so axis() is empty and x 10 stays
      // 10 until this scope ends.
      auto plain = winui::Surface::enter_if(false, 0, 400);
      EXPECT_FALSE(winui::axis());
      EXPECT_EQ(winui::block_l(10, 0, 10, 0).min.x, 10.f);
    }
    EXPECT_EQ(winui::axis(), 400.f);
  }
  EXPECT_FALSE(winui::axis());
}

TEST(Surface, LogicalColumnsAndEdges) {
  struct Case {
    const char* name;
    bool mirrored;
    float x0, x1;
    float left, right;  // expected screen columns, right edge exclusive
  } cases[] = {
      {"plain pixel", false, 10, 10, 10, 11},
      {"mirrored pixel", true, 10, 10, 389, 390},
      {"mirrored block", true, 10, 19, 380, 390},
      {"mirrored block given backwards", true, 19, 10, 380, 390},
      {"single column by NaN", true, 10, kNaN, 389, 390},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = winui::Surface::enter_if(c.mirrored, 0, 400);
    // Both ends name included columns: 10 to 19 covers 10..20, which mirrors to 400 - 20 = 380 and
    // 400 - 10 = 390. Rows 5 to 7 end at 8 in the same way but are not mirrored.
    const tk::Rect r = winui::block_l(c.x0, 5, c.x1, 7);
    EXPECT_EQ(r, (tk::Rect{{c.left, 5}, {c.right, 8}}));
  }
  {
    auto s = winui::Surface::enter_if(true, 0, 400);
    // Each edge moves 6 points inwards, with or without a mirrored surface.
    EXPECT_EQ(winui::window_edges(0, 400), (std::pair<float, float>{6, 394}));
    EXPECT_EQ(winui::window_edges(100, 300), (std::pair<float, float>{106, 294}));
  }
  EXPECT_EQ(winui::window_edges(100, 300), (std::pair<float, float>{106, 294}));
}

TEST(Surface, SolidSnapsToPhysicalPixels) {
  struct Case {
    const char* name;
    tk::Rect in;
    float ppp;
    tk::Rect out;
  } cases[] = {
      {"whole points at 1", {{1, 2}, {5, 6}}, 1, {{1, 2}, {5, 6}}},
      {"rounded at 1", {{1.4f, 2.6f}, {5.5f, 6.2f}}, 1, {{1, 3}, {6, 6 + 0.f}}},
      {"a fifth of a point at 1.25 keeps one pixel",
       {{4, 0}, {4.2f, 1}},
       1.25f,
       {{4, 0}, {4.8f, 1.6f}}},
      {"zero width stays empty", {{4, 0}, {4, 1}}, 1.25f, {{4, 0}, {4, 1.6f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // At 1.25 pixels per point, x 4 is pixel 5 and x 4.2 is 5.25, which also rounds to 5. A width
    // above zero must still keep one pixel, so the right edge becomes 6 / 1.25 = 4.8.
    const tk::Rect s = winui::snap(c.in, c.ppp);
    EXPECT_FLOAT_EQ(s.min.x, c.out.min.x);
    EXPECT_FLOAT_EQ(s.max.x, c.out.max.x);
    EXPECT_FLOAT_EQ(s.min.y, c.out.min.y);
    // A rectangle with some height must stay at least one physical pixel tall; the 1e-5 absorbs
    // float error.
    if (c.in.min.y < c.in.max.y) {
      EXPECT_GE(s.max.y, s.min.y + 1 / c.ppp - 1e-5f);
    }
  }
}

TEST(Surface, VertexColoursAreStraightAlpha) {
  struct Case {
    winui::Colour in;
    ImU32 out;
  } cases[] = {
      {{255, 255, 255, 255}, IM_COL32(255, 255, 255, 255)},
      {{64, 0, 32, 128}, IM_COL32(128, 0, 64, 128)},
      {{0, 0, 0, 0}, IM_COL32(0, 0, 0, 0)},
      {{24, 24, 24, 0}, IM_COL32(24, 24, 24, 0)},  // additive keeps its channels
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.in.r) << "," << int(c.in.a));
    // Alpha is divided out of the channels: 64 * 255 / 128 = 127.5 gives 128, and 32 gives 64. At
    // alpha 0 there is nothing to divide by, so the channels pass through.
    EXPECT_EQ(winui::vertex_colour(c.in), c.out);
  }
  EXPECT_TRUE(winui::is_additive({24, 24, 24, 0}));
  EXPECT_FALSE(winui::is_additive({0, 0, 0, 0}));
  EXPECT_FALSE(winui::is_additive({24, 24, 24, 24}));
}

TEST(Ids, CoordinatesTruncateAndSaturate) {
  struct Case {
    float v;
    std::int32_t out;
  } cases[] = {
      {10.2f, 10}, {10.9f, 10}, {-3.7f, -3}, {kNaN, 0}, {1e12f, INT32_MAX}, {-1e12f, INT32_MIN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v);
    EXPECT_EQ(winui::id_coordinate(c.v), c.out);
  }
}

TEST(Ids, SameKeySameIdPerWindow) {
  tktest::Harness h;
  tk::Id a, b, c, named, other_window;
  h.frame({}, [&](tk::Ui& ui) {
    // 10.2 and 10.9 both truncate to 10 and share an id, while 11 gets its own.
    a = winui::widget_id(ui, "button", 10.2f, 20);
    b = winui::widget_id(ui, "button", 10.9f, 20);
    c = winui::widget_id(ui, "button", 11, 20);
    named = winui::widget_id(ui, "readonly", "path");
    ui.show_viewport_immediate(tk::Id::of("other"), {}, [&](tk::Ui& o) {
      other_window = winui::widget_id(o, "button", 10.2f, 20);
    });
  });
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  EXPECT_NE(a, other_window);
  h.frame({}, [&](tk::Ui& ui) { EXPECT_EQ(winui::widget_id(ui, "readonly", "path"), named); });
}

TEST(Ids, CaptionClickTogglesInAMirroredWindow) {
  tktest::Harness h;
  bool flag = false;
  // The caption laid out at 10..60 is drawn at 340..390 in a mirrored 0..400 window.
  auto body = [&](tk::Ui& ui) {
    auto s = winui::Surface::enter_if(true, 0, 400);
    const float sum = *winui::axis();
    winui::caption_click(ui, {{sum - 60, 10}, {sum - 10, 24}}, "Keep", flag);
  };
  // A frame without input lays the caption out before the first press arrives.
  h.frame({}, body);
  h.frame({tktest::down(350, 15), tktest::up(350, 15)}, body);
  EXPECT_TRUE(flag);
  // x 20 lies in the unmirrored place 10..60, so this click must leave the flag alone.
  h.frame({tktest::down(20, 15), tktest::up(20, 15)}, body);
  EXPECT_TRUE(flag);
  EXPECT_FALSE(h.root().focused());  // a caption never takes the focus
}

}  // namespace
