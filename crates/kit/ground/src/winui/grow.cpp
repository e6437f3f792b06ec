/*
 * Remembers an extra height per viewport and key: grow_px stores a request and grow_extra reads it
 * back, giving 0 when none is stored.
 */
#include "skerrydownloadmanager/dialogs/grow.hpp"

#include <algorithm>
#include <cmath>

namespace skerrydownloadmanager::dialogs {

namespace {

tk::Id grow_key(tk::Id viewport, std::string_view key) {
  return tk::Id::of("grow", key, viewport);
}

}  // namespace

float grow_extra(tk::Ui& ui, std::string_view key) {
  return grow_extra_in(ui.memory(), ui.viewport_id(), key);
}

float grow_extra_in(const tk::Memory& memory, tk::Id viewport, std::string_view key) {
  return memory.get<float>(grow_key(viewport, key)).value_or(0.0f);
}

void grow_px(tk::Ui& ui, std::string_view key, float height) {
  // NaN asks for nothing.
  const float want = std::ceil(std::max(height, 0.0f));
  // Repainting only on a change lets the layout settle; a constant request would otherwise cause
  // endless frames.
  if (!(want >= 0) || want == grow_extra(ui, key)) return;
  ui.memory().set(grow_key(ui.viewport_id(), key), want);
  ui.request_repaint();
}

}  // namespace skerrydownloadmanager::dialogs
