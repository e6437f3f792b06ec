#include "jvr_platform/caption_hits.hpp"

namespace jvr_platform::win32 {

Hit caption_hit(const CaptionHits& hits, int x, int y, bool sizable) {
  if (sizable && hits.maximize && *hits.maximize < hits.buttons.size() &&
      hits.buttons[*hits.maximize].contains(x, y))
    return Hit::maxbutton;
  for (const PixelBox& b : hits.buttons)
    if (b.contains(x, y)) return Hit::client;
  if (hits.icon.contains(x, y)) return Hit::sysmenu;
  if (y >= 0 && y < hits.height) return Hit::caption;
  return Hit::client;
}

}  // namespace jvr_platform::win32
