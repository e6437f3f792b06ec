#include <gtest/gtest.h>

#include <variant>

#include "jvr_platform/caption_hits.hpp"
#include "jvr_toolkit/viewport_state.hpp"

namespace jvr_platform::win32 {
namespace {

// The answer the window system's hit test gives for the regions at a pixel.
enum class Hit { normal, drag };
Hit at(const tk::HitRegions& r, float x, float y) {
  for (const tk::Rect& c : r.client)
    if (c.contains({x, y})) return Hit::normal;
  for (const tk::Rect& d : r.drag)
    if (d.contains({x, y})) return Hit::drag;
  return Hit::normal;
}

TEST(CaptionHits, TheBarDragsOutsideItsButtonsAndIcon) {
  // A 1000-pixel window: a 32-pixel bar, three 46-pixel buttons at the right, the icon left.
  const CaptionHits hits{.caption_height = 32,
                         .buttons = {{954, 0, 1000, 32}, {908, 0, 954, 32}, {862, 0, 908, 32}},
                         .maximize = 1,
                         .icon = {0, 0, 32, 32}};
  const tk::HitRegions r = hit_regions(hits);
  EXPECT_EQ(r.resize_border, 0);
  struct Case {
    const char* name;
    float x, y;
    Hit want;
  } cases[] = {
      {"the title", 400, 10, Hit::drag},       {"the bar's last row", 400, 31, Hit::drag},
      {"below the bar", 400, 32, Hit::normal}, {"close", 980, 5, Hit::normal},
      {"maximize", 910, 31, Hit::normal},      {"between bar and button", 861, 5, Hit::drag},
      {"the icon", 10, 10, Hit::normal},       {"right of the icon", 32, 10, Hit::drag},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(at(r, c.x, c.y), c.want);
  }
  // No icon: an empty area leaves the corner draggable.
  EXPECT_EQ(at(hit_regions({.caption_height = 32}), 10, 10), Hit::drag);
  EXPECT_TRUE(hit_regions({}).drag.empty());
}

TEST(CaptionHits, TheWindowSystemHearsOfChangesOnly) {
  tk::Context ctx{[](tk::LogLevel, std::string_view) {}};
  tk::ViewportState vp{tk::Id::of("window")};
  const auto pass = [&](const CaptionHits& hits) {
    vp.begin_pass({}, 0);
    tk::Ui ui{ctx, vp, nullptr};
    set_caption_hits(ui, hits);
    vp.end_pass();
    return vp.take_commands();
  };
  const CaptionHits a{.caption_height = 32, .buttons = {{10, 0, 56, 32}}};
  CaptionHits b = a;
  b.caption_height = 40;
  const auto first = pass(a);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(std::get<tk::cmd::SetHitRegions>(first[0]).regions, hit_regions(a));
  EXPECT_TRUE(pass(a).empty());
  EXPECT_EQ(pass(b).size(), 1u);
  EXPECT_EQ(max_button_state(tk::Id::of("window")), std::make_pair(false, false));
}

}  // namespace
}  // namespace jvr_platform::win32
