#pragma once
// The title bar drawn for windows without a system caption: its buttons, icon and title in
// the theme's caption style, and the rectangles the caller registers for hit testing.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/theme/palette.hpp"
#include "skerrydownloadmanager/winui/painter.hpp"

namespace skerrydownloadmanager::winui::caption {

enum class CaptionButton : std::uint8_t { close = 0, maximize = 1, minimize = 2, to_tray = 3 };

// The English name: the label and the id part.
std::string_view name_of(CaptionButton button);
// The icon-set key of the glyph; Maximize shows the restore key while maximized.
std::string_view icon_key(CaptionButton button, bool maximized);

// One requested button; the first sits at the outer end of the bar.
struct ButtonRequest {
  CaptionButton button = CaptionButton::close;
  bool enabled = true;
};

struct Style {
  bool round = false;
  float circle = 0;
  float width = 0;
  float close_width = 0;
  float margin = 0;
  float face_width = 0;  // 0: the whole cell
  float face_height = 0;
  bool icon = false;
  bool centred = false;
  bool bold = false;
  bool invert = false;
  bool top = false;
  std::uint8_t look = kFlat;  // 0, 1, 2: the gloss kinds

  static constexpr std::uint8_t kFlat = 255;
  bool operator==(const Style&) const = default;
};

Style style_of(palette::CaptionStyle caption);
// The current theme's.
Style style();

struct BarResult {
  std::vector<tk::Rect> buttons;  // in request order
  tk::Rect icon_area;
  palette::Colour bar_colour;  // at the bar's top edge, premultiplied
  std::optional<CaptionButton> clicked;
  tk::Rect bar;
};

// (hovered, pressed) of the Maximize button as the window system keeps it; read and cleared
// by the next title_bar on this thread.
struct MaxState {
  bool hovered = false;
  bool pressed = false;
  bool operator==(const MaxState&) const = default;
};
extern thread_local MaxState FRAME_MAX;

// The cells of the requested buttons over the bar, outer end first (the left end when
// mirrored).
std::vector<tk::Rect> cells(tk::Rect bar, const Style& style, std::span<const ButtonRequest> req,
                            bool rtl);
// The 32-point strip at the bar's start when the style shows the icon, else the empty
// rectangle at the bar's top-left corner.
tk::Rect icon_area(tk::Rect bar, const Style& style, bool rtl);

// Where the title goes: its left edge for a text `text_width` wide, with `button_room` the
// margin plus all cell widths.
float title_left(tk::Rect bar, const Style& style, bool rtl, float text_width, float button_room);

palette::Colour bar_colour(bool active);
// Each channel times f, rounded and clamped.
palette::Colour times(palette::Colour c, float f);

// Hides the control's node from screen readers.
void unspoken(tk::Ui& ui, tk::Id id);

// The button's glyph centred on (cx, cy): the icon set's picture when it has one that is
// loaded, else stroked lines.
void glyph(CaptionButton button, tk::Ui& ui, Painter& p, float cx, float cy, palette::Colour colour,
           bool maximized, float scale, float stroke);

// Paints the bar and its buttons, handles their input and reports what was clicked. Draws on
// the window's painter without reserving layout space.
BarResult title_bar(tk::Ui& ui, tk::Rect bar, std::string_view title,
                    std::span<const ButtonRequest> buttons);

// A bar drawn in a given state: `title_bar` takes it from the window and the pointer. A bar
// that is not live is only a picture, with no input, ids or screen-reader nodes.
struct BarLook {
  bool active = true;
  bool maximized = false;
  bool live = true;
  std::optional<std::size_t> hot;  // a request index drawn hot or pressed as well
  std::optional<std::size_t> pressed;
};
BarLook window_look(const tk::Ui& ui);
BarResult title_bar_as(tk::Ui& ui, tk::Rect bar, std::string_view title,
                       std::span<const ButtonRequest> buttons, const BarLook& as);

}  // namespace skerrydownloadmanager::winui::caption
