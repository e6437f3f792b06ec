/*
 * Checks how a caption's geometry becomes draggable and clickable regions, and when those regions
 * are sent to the window system. The first test probes single pixels of the computed regions; the
 * second runs passes over one context and viewport, whose kept state decides whether a command
 * goes out.
 */
#include <gtest/gtest.h>

#include <variant>

#include "jvr_toolkit/viewport_state.hpp"
#include "skerrydownloadmanager/winui/caption_hits.hpp"

namespace skerrydownloadmanager::win32 {
namespace {

// The answer the window system's hit test gives for the regions at a pixel.
enum class Region { normal, drag };
// Client areas are searched first, so a button lying on the draggable bar wins over it. A point in
// neither list is normal.
Region at(const tk::HitRegions& r, float x, float y) {
  for (const tk::Rect& c : r.client)
    if (c.contains({x, y})) return Region::normal;
  for (const tk::Rect& d : r.drag)
    if (d.contains({x, y})) return Region::drag;
  return Region::normal;
}

TEST(CaptionHits, TheBarDragsOutsideItsButtonsAndIcon) {
  // A 1000-pixel window: a 32-pixel bar, three 46-pixel buttons at the right, the icon left.
  const CaptionHits hits{.maximize = 1,
                         .buttons = {{954, 0, 1000, 32}, {908, 0, 954, 32}, {862, 0, 908, 32}},
                         .icon = {0, 0, 32, 32},
                         .height = 32};
  const tk::HitRegions r = hit_regions(hits);
  EXPECT_EQ(r.resize_border, 0) << "a dialog's edges do not resize";
  EXPECT_EQ(hit_regions(hits, true).resize_border, kResizeEdge);
  EXPECT_EQ(hit_regions({}, true).resize_border, kResizeEdge) << "edges even before a bar";
  // The points sit on edges to pin half-open rectangles: row 31 still drags and row 32 does not; x
  // 861 drags because the leftmost button starts at 862.
  struct Case {
    const char* name;
    float x, y;
    Region want;
  } cases[] = {
      {"the title", 400, 10, Region::drag},       {"the bar's last row", 400, 31, Region::drag},
      {"below the bar", 400, 32, Region::normal}, {"close", 980, 5, Region::normal},
      {"maximize", 910, 31, Region::normal},      {"between bar and button", 861, 5, Region::drag},
      {"the icon", 10, 10, Region::normal},       {"right of the icon", 32, 10, Region::drag},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(at(r, c.x, c.y), c.want);
  }
  // No icon: an empty area leaves the corner draggable.
  EXPECT_EQ(at(hit_regions({.height = 32}), 10, 10), Region::drag);
  EXPECT_TRUE(hit_regions({}).drag.empty());
}

TEST(CaptionHits, TheWindowSystemHearsOfChangesOnly) {
  tk::Context ctx{[](tk::LogLevel, std::string_view) {}};
  tk::ViewportState vp{tk::Id::of("window")};
  // Each pass builds a new Ui, so anything remembered between passes must live in ctx or vp. The
  // commands are taken after the pass ends.
  const auto pass = [&](const CaptionHits& hits, bool sizable = false) {
    vp.begin_pass({}, 0);
    tk::Ui ui{ctx, vp, nullptr};
    set_caption_hits(ui, hits, sizable);
    vp.end_pass();
    return vp.take_commands();
  };
  const CaptionHits a{.buttons = {{10, 0, 56, 32}}, .height = 32};
  CaptionHits b = a;
  b.height = 40;
  const auto first = pass(a);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(std::get<tk::cmd::SetHitRegions>(first[0]).regions, hit_regions(a));
  EXPECT_TRUE(pass(a).empty());
  EXPECT_EQ(pass(b).size(), 1u);
  // The bar is still b, so comparing the caption hits alone would miss this change.
  const auto sizable = pass(b, true);
  ASSERT_EQ(sizable.size(), 1u) << "the same bar on a window that now resizes";
  EXPECT_EQ(std::get<tk::cmd::SetHitRegions>(sizable[0]).regions.resize_border, kResizeEdge);
  EXPECT_EQ(caption_hits(ctx, tk::Id::of("window")), b);
  // Forgetting the window drops its stored hits, and its maximize button then reads as neither
  // hovered nor pressed.
  forget_caption(ctx, tk::Id::of("window"));
  EXPECT_EQ(caption_hits(ctx, tk::Id::of("window")), std::nullopt);
  EXPECT_EQ(max_button_state(tk::Id::of("window")), std::make_pair(false, false));
}

}  // namespace
}  // namespace skerrydownloadmanager::win32
