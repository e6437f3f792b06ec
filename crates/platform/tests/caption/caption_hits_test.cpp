#include <gtest/gtest.h>

#include <variant>

#include "jvr_platform/caption_hits.hpp"
#include "jvr_toolkit/viewport_state.hpp"

namespace jvr_platform::win32 {
namespace {

// The answer the window system's hit test gives for the regions at a pixel.
enum class Region { normal, drag };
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

TEST(CaptionHit, ButtonsStayTheProgramsTheIconOpensTheMenuTheRestDrags) {
  CaptionHits hits;
  hits.buttons = {{354, 0, 400, 32}, {308, 0, 354, 32}};
  hits.icon = {8, 8, 24, 40};
  hits.height = 32;
  CaptionHits main = hits;
  main.maximize = 1;
  using H = Hit;
  struct Case {
    const char* name;
    const CaptionHits* hits;
    int x, y;
    bool sizable;
    H want;
  } cases[] = {
      {"the main window's maximize button", &main, 320, 10, true, H::maxbutton},
      {"the same rectangle in a dialog", &hits, 320, 10, false, H::client},
      {"a maximize index in a window that is not sizable", &main, 320, 10, false, H::client},
      {"inside a button and the caption height", &hits, 360, 5, false, H::client},
      {"the bar", &hits, 100, 0, false, H::caption},
      {"the last row of the bar", &hits, 100, 31, false, H::caption},
      {"y = height is the client", &hits, 100, 32, false, H::client},
      {"the icon, even below the caption height", &hits, 10, 35, false, H::sysmenu},
      {"the icon's right edge is outside it", &hits, 24, 20, false, H::caption},
      {"above the window", &hits, 100, -1, false, H::client},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(caption_hit(*c.hits, c.x, c.y, c.sizable), c.want);
  }
  const CaptionHits none;
  EXPECT_EQ(caption_hit(none, 5, 5, true), H::client) << "no record";
}

TEST(CaptionHits, TheWindowSystemHearsOfChangesOnly) {
  tk::Context ctx{[](tk::LogLevel, std::string_view) {}};
  tk::ViewportState vp{tk::Id::of("window")};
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
  const auto sizable = pass(b, true);
  ASSERT_EQ(sizable.size(), 1u) << "the same bar on a window that now resizes";
  EXPECT_EQ(std::get<tk::cmd::SetHitRegions>(sizable[0]).regions.resize_border, kResizeEdge);
  EXPECT_EQ(caption_hits(ctx, tk::Id::of("window")), b);
  forget_caption(ctx, tk::Id::of("window"));
  EXPECT_EQ(caption_hits(ctx, tk::Id::of("window")), std::nullopt);
  EXPECT_EQ(max_button_state(tk::Id::of("window")), std::make_pair(false, false));
}

}  // namespace
}  // namespace jvr_platform::win32
