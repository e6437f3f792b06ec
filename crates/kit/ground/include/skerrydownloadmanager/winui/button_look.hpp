#pragma once
// How push buttons look: their colours by kind and state, the glossy shading and the face
// painter that also draws drop-down faces and small inline buttons.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/theme/palette.hpp"
#include "skerrydownloadmanager/winui/painter.hpp"

namespace skerrydownloadmanager::winui {

enum class ButtonKind : std::uint8_t { normal = 0, default_ = 1, disabled = 2, accent = 3 };
enum class ButtonState : std::uint8_t { normal = 0, hot = 1, pressed = 2, disabled = 4 };
enum class FacePart : std::uint8_t { push = 0, small = 1, drop_down = 2 };

struct ButtonColours {
  palette::Colour face;
  palette::Colour border;
  palette::Colour bottom;
  palette::Colour text;
  bool operator==(const ButtonColours&) const = default;
};

ButtonColours button_colors_in(ButtonKind kind, ButtonState state, const palette::Palette& p,
                               palette::ButtonStyle style);

struct ShineStop {
  float at = 0;  // 0 at the top of the face, 1 at the bottom
  palette::Colour colour;
  bool operator==(const ShineStop&) const = default;
};

struct Shine {
  enum Kind : std::uint8_t { luna = 0, aero = 1, aqua = 2 };
  static std::array<ShineStop, 4> stops(Kind kind, palette::Colour base, palette::Colour gloss);
};

// One horizontal slice of a shaded fill: colours at its upper and lower edge, ends pulled in
// by the corner curve.
struct ShadeSlice {
  float top = 0, bottom = 0;
  float inset_top = 0, inset_bottom = 0;
  palette::Colour upper, lower;
};
std::vector<ShadeSlice> shade_slices(tk::Rect rect, float top_radius, float bottom_radius,
                                     std::span<const ShineStop> stops);
// A rounded rectangle with a vertical gradient through the stops, as one mesh.
void fill_shaded_corners(Painter& p, tk::Rect rect, float top_radius, float bottom_radius,
                         std::span<const ShineStop> stops);

// The corner radius a face of this part and height gets in the current theme.
float button_radius(FacePart part, palette::ButtonStyle style, const palette::Sizes& sizes,
                    float height);
// Paints the face; returns the corner radius used.
float paint_button(Painter& p, tk::Rect rect, ButtonKind kind, ButtonState state,
                   const ButtonColours& colours, FacePart part);

}  // namespace skerrydownloadmanager::winui
