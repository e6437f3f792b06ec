#pragma once
// The colours, strokes and corner radii the host draws its own parts with (window fill,
// tooltips), and the style values beside them; one set for light and one for dark.

#include <array>
#include <cstdint>
#include <optional>

namespace tk {

// 8-bit channels, colour channels premultiplied by alpha.
struct Colour {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 255;
  bool operator==(const Colour&) const = default;
};

struct Stroke {
  float width = 0;
  Colour colour;
  bool operator==(const Stroke&) const = default;
};

// Corner radii in points: top left, top right, bottom left, bottom right.
using Corners = std::array<std::uint8_t, 4>;

// One state of the toolkit's widgets.
struct WidgetVisuals {
  Colour fill;
  Colour weak_fill;
  Stroke edge;
  Corners radius{2, 2, 2, 2};
  bool operator==(const WidgetVisuals&) const = default;
};

struct Visuals {
  bool dark = false;
  Colour panel_fill;
  Colour window_fill;
  Colour extreme_background;
  Colour faint_background;
  std::optional<Colour> text_override;
  Colour selection_fill;
  Stroke selection_stroke;
  Stroke window_stroke;
  WidgetVisuals noninteractive;
  WidgetVisuals inactive;
  WidgetVisuals hovered;
  WidgetVisuals active;
  WidgetVisuals open;
  Corners popup_radius{4, 4, 4, 4};
  Corners window_radius{6, 6, 6, 6};
  bool operator==(const Visuals&) const = default;

  static Visuals light();
  static Visuals dark_default();
  // The text colour: the override, else a default that reads on the window fill.
  Colour text() const;
};

// How glyph coverage becomes alpha: as is, or 2c - c² (fuller strokes on dark fills).
enum class CoverageCurve : std::uint8_t { Linear, Fuller };

struct Margin {
  std::int8_t left = 0;
  std::int8_t right = 0;
  std::int8_t top = 0;
  std::int8_t bottom = 0;
  bool operator==(const Margin&) const = default;
};

struct Style {
  float tooltip_width = 320;
  Margin popup_margin{9, 9, 6, 7};  // tooltips use it too
  CoverageCurve coverage = CoverageCurve::Linear;
  bool operator==(const Style&) const = default;

  // The curve applied to a coverage in 0..1.
  float alpha_of(float coverage) const;
};

enum class ThemePreference : std::uint8_t { Light, Dark };

// The light and dark looks and which one is in use.
struct Look {
  Visuals light_visuals = Visuals::light();
  Visuals dark_visuals = Visuals::dark_default();
  Style light_style;
  Style dark_style;
  ThemePreference preference = ThemePreference::Light;

  const Visuals& visuals() const {
    return preference == ThemePreference::Dark ? dark_visuals : light_visuals;
  }
  const Style& style() const {
    return preference == ThemePreference::Dark ? dark_style : light_style;
  }
};

}  // namespace tk
