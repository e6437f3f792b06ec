/*
 * Builds widget ids from the viewport, a kind and a name or position, and lets a caption click
 * flip its flag.
 */
#include "skerrydownloadmanager/winui/ids.hpp"

#include <cmath>
#include <limits>

namespace skerrydownloadmanager::winui {

// Drops the fraction, so 3.2 and 3.9 both give 3. The limits are tested first because casting an
// out-of-range float to an integer is undefined.
std::int32_t id_coordinate(float v) {
  if (std::isnan(v)) return 0;
  using L = std::numeric_limits<std::int32_t>;
  if (v >= static_cast<float>(L::max())) return L::max();
  if (v <= static_cast<float>(L::min())) return L::min();
  return static_cast<std::int32_t>(std::trunc(v));
}

tk::Id widget_id(const tk::Ui& ui, std::string_view kind, std::string_view name) {
  return tk::Id::with(ui.viewport_id(), kind, name);
}

tk::Id widget_id(const tk::Ui& ui, std::string_view kind, float x, float y) {
  return tk::Id::with(ui.viewport_id(), kind, id_coordinate(x), id_coordinate(y));
}

tk::Response caption_click(tk::Ui& ui, tk::Rect rect, std::string_view caption, bool& flag) {
  tk::Response r = ui.interact(rect, widget_id(ui, "caption", caption), tk::Sense::clicks_only());
  if (r.clicked) flag = !flag;
  return r;
}

}  // namespace skerrydownloadmanager::winui
