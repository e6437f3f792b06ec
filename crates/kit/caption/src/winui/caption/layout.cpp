#include <algorithm>
#include <cmath>

#include "skerrydownloadmanager/winui/caption.hpp"
#include "skerrydownloadmanager/winui/look.hpp"

namespace skerrydownloadmanager::winui::caption {

using palette::CaptionStyle;

std::string_view name_of(CaptionButton button) {
  switch (button) {
    case CaptionButton::close:
      return "Close";
    case CaptionButton::maximize:
      return "Maximize";
    case CaptionButton::minimize:
      return "Minimize";
    case CaptionButton::to_tray:
      return "Hide to the notification area";
  }
  return "Close";
}

std::string_view icon_key(CaptionButton button, bool maximized) {
  switch (button) {
    case CaptionButton::close:
      return "ui-close";
    case CaptionButton::maximize:
      return maximized ? "ui-restore" : "ui-maximize";
    case CaptionButton::minimize:
      return "ui-minimize";
    case CaptionButton::to_tray:
      return "ui-to-tray";
  }
  return "ui-close";
}

Style style_of(CaptionStyle caption) {
  switch (caption) {
    case CaptionStyle::system:
      return {.width = 46, .close_width = 46, .icon = true};
    case CaptionStyle::metro:
      return {.width = 46, .close_width = 46, .icon = true, .centred = true};
    case CaptionStyle::adwaita:
      return {.round = true,
              .circle = 24,
              .width = 30,
              .close_width = 30,
              .margin = 4,
              .centred = true,
              .bold = true};
    case CaptionStyle::breeze:
      return {.round = true,
              .circle = 18,
              .width = 26,
              .close_width = 26,
              .margin = 4,
              .icon = true,
              .centred = true,
              .invert = true};
    case CaptionStyle::luna:
      return {.width = 23,
              .close_width = 23,
              .margin = 5,
              .face_width = 21,
              .face_height = 21,
              .icon = true,
              .bold = true,
              .look = 0};
    case CaptionStyle::aero:
      return {.width = 27,
              .close_width = 46,
              .margin = 6,
              .face_width = 0,
              .face_height = 20,
              .icon = true,
              .top = true,
              .look = 1};
    case CaptionStyle::aqua:
      return {.width = 23,
              .close_width = 23,
              .margin = 8,
              .face_width = 15,
              .face_height = 15,
              .centred = true,
              .look = 2};
  }
  return style_of(CaptionStyle::system);
}

Style style() {
  return style_of(look().theme->controls.caption);
}

std::vector<tk::Rect> cells(tk::Rect bar, const Style& s, std::span<const ButtonRequest> req,
                            bool rtl) {
  std::vector<tk::Rect> out;
  out.reserve(req.size());
  float offset = s.margin;
  for (const ButtonRequest& r : req) {
    const float w = r.button == CaptionButton::close ? s.close_width : s.width;
    const float left = rtl ? bar.min.x + offset : bar.max.x - offset - w;
    out.push_back({{left, bar.min.y}, {left + w, bar.max.y}});
    offset += w;
  }
  return out;
}

tk::Rect icon_area(tk::Rect bar, const Style& s, bool rtl) {
  if (!s.icon) return {bar.min, bar.min};
  if (rtl) return {{bar.max.x - 32, bar.min.y}, bar.max};
  return {bar.min, {bar.min.x + 32, bar.max.y}};
}

float title_left(tk::Rect bar, const Style& s, bool rtl, float t, float k) {
  const float room = s.icon ? 32.0f : 12.0f;
  if (s.centred) {
    const float lo = rtl ? bar.min.x + k + t / 2 : bar.min.x + room + t / 2;
    const float hi = rtl ? bar.max.x - room - t / 2 : bar.max.x - k - t / 2;
    const float centre =
        std::clamp((bar.min.x + bar.max.x) / 2, std::min(lo, hi), std::max(lo, hi));
    return centre - t / 2;
  }
  return rtl ? bar.max.x - room - t : bar.min.x + room;
}

palette::Colour bar_colour(bool active) {
  const palette::Palette& p = look().palette();
  const palette::Colour inactive = p[palette::Role::caption_inactive];
  if (!active && inactive.a != 0) return inactive;
  return p[palette::Role::caption];
}

palette::Colour times(palette::Colour c, float f) {
  const auto one = [f](std::uint8_t v) {
    return static_cast<std::uint8_t>(std::clamp(std::round(float(v) * f), 0.0f, 255.0f));
  };
  return {one(c.r), one(c.g), one(c.b), one(c.a)};
}

}  // namespace skerrydownloadmanager::winui::caption
