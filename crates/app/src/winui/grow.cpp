/*
 * Remembers an extra height for each key and viewport in the Ui's memory; setting a new one asks
 * for a repaint, and reading gives zero until one is stored.
 */
#include "skerrydownloadmanager/dialogs/grow.hpp"

#include <algorithm>
#include <cmath>

namespace skerrydownloadmanager::dialogs {

namespace {

tk::Id grow_key(const tk::Ui& ui, std::string_view key) {
  return tk::Id::of("grow", key, ui.viewport_id());
}

}  // namespace

float grow_extra(tk::Ui& ui, std::string_view key) {
  return ui.memory().get<float>(grow_key(ui, key)).value_or(0.0f);
}

void grow_px(tk::Ui& ui, std::string_view key, float height) {
  // NaN asks for nothing.
  const float want = std::ceil(std::max(height, 0.0f));
  // std::max hands back a NaN given first, and the negated comparison catches it. An unchanged
  // height stops here as well, or each frame would ask for another.
  if (!(want >= 0) || want == grow_extra(ui, key)) return;
  ui.memory().set(grow_key(ui, key), want);
  ui.request_repaint();
}

}  // namespace skerrydownloadmanager::dialogs
