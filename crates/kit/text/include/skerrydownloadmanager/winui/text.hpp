#pragma once
// Dialog fonts and text drawing: a text drawn at (x, y) has its first baseline on the lower
// edge of pixel row y.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "jvr_toolkit/text/galley.hpp"
#include "skerrydownloadmanager/winui/painter.hpp"

namespace skerrydownloadmanager::winui {

struct Font {
  std::string family;
  float size = 0;
  bool operator==(const Font&) const = default;
};


Font tahoma();
Font tahoma_bold();

tk::text::GalleyPtr galley(tk::Context& ctx, const Font& font, std::string_view text);
tk::text::GalleyPtr galley_dir(tk::Context& ctx, const Font& font, std::string_view text,
                               tk::text::Direction dir);
// Left edge at round(x), first baseline on row y; screen coordinates. Runs the fit audit.
tk::Rect paint_galley(Painter& p, float x, float y, const tk::text::Galley& g,
                      palette::Colour colour);
// At logical (x, y): a mirrored surface reflects the text's box as a whole.
tk::Rect text_font(Painter& p, const Font& font, float x, float y, std::string_view text,
                   palette::Colour colour);
tk::Rect text(Painter& p, float x, float y, std::string_view text, palette::Colour colour);
// Starts at the screen position x in reading direction.
tk::Rect text_start(Painter& p, const Font& font, float x, float y, std::string_view text,
                    palette::Colour colour);
// Drawn to end 5 points before `right`, moved left no further than `leftmost` (NaN: no
// bound) and cut when it still does not fit.
std::pair<tk::Rect, bool> label_into(Painter& p, float x, float y, std::string_view text,
                                     palette::Colour colour, float right, float leftmost);

// The size of a text laid out on one line in the font.
tk::Vec2 text_width_font(tk::Context& ctx, const Font& font, std::string_view text);
float label_width(tk::Context& ctx, std::string_view label, float given);
// The rule of `label_width` for a label `w` points wide.
float label_width_for(float w, float given);
std::string_view widest_label(tk::Context& ctx, std::span<const std::string_view> labels);
float checkbox_caption_end(tk::Context& ctx, float x, std::string_view caption);
std::pair<float, float> caption_gap(tk::Context& ctx, float x, float control_x,
                                    std::string_view caption);
// Screen columns under the character at `index` (in characters), both included.
std::pair<float, float> char_span(tk::Context& ctx, const Font& font, std::string_view text,
                                  std::size_t index, float x);
bool cjk(char32_t c);

// A hover area over `rect` that shows the whole text.
void full_on_hover(tk::Ui& ui, tk::Rect rect, std::string_view key, std::string_view text);
std::pair<tk::Rect, bool> text_in_window(Painter& p, float x, float y, std::string_view text,
                                         palette::Colour colour);

}  // namespace skerrydownloadmanager::winui
