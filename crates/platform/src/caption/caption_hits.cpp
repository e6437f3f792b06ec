#include "jvr_platform/caption_hits.hpp"

#include <limits>

namespace jvr_platform::win32 {

namespace {

tk::Rect rect_of(const PixelBox& b) {
  return {{float(b.left), float(b.top)}, {float(b.right), float(b.bottom)}};
}

}  // namespace

tk::HitRegions hit_regions(const CaptionHits& hits) {
  tk::HitRegions out;
  if (hits.caption_height <= 0) return out;
  // The hit test asks within the window only, so the strip may reach past its right edge.
  constexpr float kFar = float(std::numeric_limits<int>::max() / 2);
  out.drag.push_back({{0, 0}, {kFar, float(hits.caption_height)}});
  for (const PixelBox& b : hits.buttons)
    if (!b.empty()) out.client.push_back(rect_of(b));
  if (!hits.icon.empty()) out.client.push_back(rect_of(hits.icon));
  return out;
}

void set_caption_hits(tk::Ui& ui, const CaptionHits& hits) {
  const tk::Id key = tk::Memory::window_key("caption-hits", ui.viewport_id());
  if (const auto* kept = ui.memory().get_mut<CaptionHits>(key); kept && *kept == hits) return;
  ui.memory().set(key, hits);
  ui.command(tk::cmd::SetHitRegions{hit_regions(hits)});
}

std::pair<bool, bool> max_button_state(tk::Id) {
  return {false, false};
}

}  // namespace jvr_platform::win32
