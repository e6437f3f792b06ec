#include <gtest/gtest.h>

#include "jvr_platform/caption_hits.hpp"

namespace jvr_platform::win32 {
namespace {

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

}  // namespace
}  // namespace jvr_platform::win32
