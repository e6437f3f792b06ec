#include <array>
#include <variant>

#include "skerrydownloadmanager/themeicons/paint.hpp"
#include "skerrydownloadmanager/themeicons/source.hpp"
#include "skerrydownloadmanager/winui/caption.hpp"
#include "skerrydownloadmanager/winui/strokes.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"
#include "title_images.hpp"

namespace skerrydownloadmanager::winui::caption {

namespace {

// The icon set's picture, when the set has the key and the picture is decoded.
bool set_picture(CaptionButton button, tk::Ui& ui, float cx, float cy, palette::Colour colour,
                 bool maximized, float s) {
  const float ppp = ui.info().pixels_per_point;
  const auto found = themeicons::source(icon_key(button, maximized), 16 * s * ppp,
                                        tk::Colour{colour.r, colour.g, colour.b, colour.a}, true);
  if (!found || !found->bytes) return false;
  const float half = 8 * s;
  const tk::Rect rect{{cx - half, cy - half}, {cx + half, cy + half}};
  tk::Images& images = detail::images(ui.context());
  themeicons::paint_image(ui, images, found->uri, *found->bytes, rect, found->tint);
  const auto side = [ppp](float points) {
    return static_cast<std::uint32_t>(std::max(1.0f, std::round(points * ppp)));
  };
  return std::holds_alternative<tk::image::Ready>(
      images.load(found->uri, tk::ImageSize{side(rect.width()), side(rect.height())}));
}

void line(Painter& p, std::initializer_list<tk::Pos2> points, float w, palette::Colour c) {
  polyline(p, std::span<const tk::Pos2>(points.begin(), points.size()), w, c);
}

}  // namespace

void glyph(CaptionButton button, tk::Ui& ui, Painter& p, float cx, float cy, palette::Colour colour,
           bool maximized, float s, float w) {
  if (set_picture(button, ui, cx, cy, colour, maximized, s)) return;
  switch (button) {
    case CaptionButton::close:
      line(p, {{cx - 5 * s, cy - 5 * s}, {cx + 5 * s, cy + 5 * s}}, w, colour);
      line(p, {{cx + 5 * s, cy - 5 * s}, {cx - 5 * s, cy + 5 * s}}, w, colour);
      return;
    case CaptionButton::maximize:
      if (maximized) {
        const float x = cx - s, y = cy + s, h = 4 * s;
        line(p, {{x - h, y - h}, {x + h, y - h}, {x + h, y + h}, {x - h, y + h}, {x - h, y - h}}, w,
             colour);
        line(p,
             {{cx - 1.5f * s, cy - 3.5f * s},
              {cx - 1.5f * s, cy - 4.5f * s},
              {cx + 4.5f * s, cy - 4.5f * s},
              {cx + 4.5f * s, cy + 1.5f * s},
              {cx + 3.5f * s, cy + 1.5f * s}},
             w, colour);
      } else {
        const float h = 4.5f * s;
        line(p,
             {{cx - h, cy - h},
              {cx + h, cy - h},
              {cx + h, cy + h},
              {cx - h, cy + h},
              {cx - h, cy - h}},
             w, colour);
      }
      return;
    case CaptionButton::minimize:
      line(p, {{cx - 5 * s, cy + 0.5f * s}, {cx + 5 * s, cy + 0.5f * s}}, w, colour);
      return;
    case CaptionButton::to_tray: {
      // The arrow points towards the notification area's side.
      const float a = axis() ? -s : s;
      line(p, {{cx - 5 * a, cy + 0.5f * s}, {cx + a, cy + 0.5f * s}, {cx + 4.5f * a, cy + 4 * s}},
           w, colour);
      line(p,
           {{cx + 4.5f * a, cy + 1.5f * s},
            {cx + 4.5f * a, cy + 4.5f * s},
            {cx + 1.5f * a, cy + 4.5f * s}},
           w, colour);
      return;
    }
  }
}

}  // namespace skerrydownloadmanager::winui::caption
