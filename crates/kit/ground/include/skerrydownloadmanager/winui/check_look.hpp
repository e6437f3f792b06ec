#pragma once
// How check boxes and radio buttons look in each check style: face and edge colours by
// state, the glyph painters and the partly-ticked mark of list rows.

#include <cstdint>

#include "skerrydownloadmanager/theme/palette.hpp"
#include "skerrydownloadmanager/winui/painter.hpp"

namespace skerrydownloadmanager::winui {

// 0 normal, 1 hot, 2 pressed, 4 disabled; any other value draws as normal.
enum class CheckState : std::uint8_t { normal = 0, hot = 1, pressed = 2, disabled = 4 };

// The 13-point glyph box.
inline constexpr float kCheckBox = 13;

struct BoxColours {
  bool has_face = false;
  palette::Colour face;
  palette::Colour edge;
  bool operator==(const BoxColours&) const = default;
};

BoxColours fluent_box(CheckState state, const palette::Palette& p);
palette::Colour fluent_accent(CheckState state, const palette::Palette& p);
BoxColours breeze_box(CheckState state, bool on, const palette::Palette& p);
// The same in the current theme.
BoxColours fluent_box(CheckState state);
palette::Colour fluent_accent(CheckState state);
BoxColours breeze_box(CheckState state, bool on);

// Paints the glossy and classic-era looks ("luna", "aero", "aqua"); false, with nothing
// painted, for the other styles.
bool era_check(Painter& p, tk::Rect box, bool on, CheckState state, bool radio);
void check_box_glyph(Painter& p, tk::Rect box, bool ticked, CheckState state);
// The radio glyph centred in the box.
void radio_glyph(Painter& p, tk::Rect box, bool selected, CheckState state);
// The partly-ticked mark of a list row's box at logical (x, y).
void row_check_mixed(Painter& p, float x, float y);

}  // namespace skerrydownloadmanager::winui
