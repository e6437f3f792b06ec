#include "skerrydownloadmanager/winui/caption_hits.hpp"

#include <limits>

namespace skerrydownloadmanager::win32 {

namespace {

tk::Rect rect_of(const PixelBox& b) {
  return {{float(b.left), float(b.top)}, {float(b.right), float(b.bottom)}};
}

// What is kept per window: the hits and whether its edges resize.
struct Kept {
  CaptionHits hits;
  bool sizable = false;
  bool operator==(const Kept&) const = default;
};

tk::Id hits_key(tk::Id viewport) {
  return tk::Memory::window_key("caption-hits", viewport);
}

}  // namespace

tk::HitRegions hit_regions(const CaptionHits& hits, bool sizable) {
  tk::HitRegions out;
  out.resize_border = sizable ? kResizeEdge : 0;
  if (hits.height <= 0) return out;
  // The hit test asks within the window only, so the strip may reach past its right edge.
  constexpr float kFar = float(std::numeric_limits<int>::max() / 2);
  out.drag.push_back({{0, 0}, {kFar, float(hits.height)}});
  for (const PixelBox& b : hits.buttons)
    if (!b.empty()) out.client.push_back(rect_of(b));
  if (!hits.icon.empty()) out.client.push_back(rect_of(hits.icon));
  return out;
}

void set_caption_hits(tk::Ui& ui, const CaptionHits& hits, bool sizable) {
  const tk::Id key = hits_key(ui.viewport_id());
  const Kept now{hits, sizable};
  if (const auto* kept = ui.memory().get_mut<Kept>(key); kept && *kept == now) return;
  ui.memory().set(key, now);
  ui.command(tk::cmd::SetHitRegions{hit_regions(hits, sizable)});
}

std::optional<CaptionHits> caption_hits(tk::Context& ctx, tk::Id viewport) {
  if (const auto kept = ctx.memory().get<Kept>(hits_key(viewport))) return kept->hits;
  return std::nullopt;
}

void forget_caption(tk::Context& ctx, tk::Id viewport) {
  ctx.memory().remove(hits_key(viewport));
}

std::pair<bool, bool> max_button_state(tk::Id) {
  return {false, false};
}

}  // namespace skerrydownloadmanager::win32
