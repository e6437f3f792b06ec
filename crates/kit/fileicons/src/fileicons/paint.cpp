/*
 * Rounds the target to whole physical pixels, then tries the theme's icon set and, if that paints
 * nothing, draws what the process-wide cache offers at that moment.
 */
#include "skerrydownloadmanager/fileicons/paint.hpp"

#include <cmath>

#include "skerrydownloadmanager/fileicons/cache.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/themeicons/paint.hpp"

namespace skerrydownloadmanager::fileicons {

void paint(tk::Ui& ui, tk::Images& images, const What& what, tk::Rect rect) {
  const float ppp = ui.info().pixels_per_point;
  const auto snap = [ppp](float v) { return std::round(v * ppp) / ppp; };
  // Edges from 0.3 to 15.9 at one pixel a point become 0 to 16. The pixel size is taken from this
  // rounded rect, so the picture asked for matches the area it fills.
  rect = {{snap(rect.min.x), snap(rect.min.y)}, {snap(rect.max.x), snap(rect.max.y)}};
  const std::uint32_t pixels = pixel_size(rect.width(), ppp);
  if (theme::current().icon_set && themeicons::paint(ui, images, theme_icon_id(what), rect)) return;
  const Source source = cache().show(what, pixels, ui.context().repaint_handle());
  themeicons::paint_image(ui, images, source.uri, source.bytes, rect);
}

tk::Rect mirrored(float x, float y, float size, float axis) {
  // With x 4, size 16 and axis 200 the square spans 180 to 196.
  return {{axis - x - size, y}, {axis - x, y + size}};
}

void paint_at(tk::Ui& ui, tk::Images& images, const What& what, float x, float y, float size,
              std::optional<float> axis) {
  paint(ui, images, what,
        axis ? mirrored(x, y, size, *axis) : tk::Rect{{x, y}, {x + size, y + size}});
}

}  // namespace skerrydownloadmanager::fileicons
