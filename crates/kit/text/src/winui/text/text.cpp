/*
 * Lays out, measures and paints single lines of text, and works out the space that labels and
 * captions need. Most painting runs from text through text_font, which mirrors x, to paint_galley,
 * which takes a final x, places the baseline and feeds the fit audit. Measuring uses the same
 * galley call as painting, so a measured width agrees with what is drawn in the same language
 * direction. In the painting functions y names the baseline row, not the top of the text.
 */
#include "skerrydownloadmanager/winui/text.hpp"

#include <unicode/utf8.h>
#include <algorithm>
#include <cmath>

#include "char_steps.hpp"
#include "fit_audit.hpp"
#include "jvr_toolkit/text/layer.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/theme/fonts.hpp"
#include "skerrydownloadmanager/winui/access.hpp"
#include "skerrydownloadmanager/winui/keys.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::winui {
namespace {

using detail::offset_of;
using detail::without_ampersands;

namespace tt = tk::text;

// Malformed bytes become U+FFFD, so the result holds one entry per decoding step and nothing is
// dropped.
std::u32string code_points(std::string_view s) {
  std::u32string out;
  const auto* b = reinterpret_cast<const uint8_t*>(s.data());
  const auto n = static_cast<int32_t>(s.size());
  for (int32_t i = 0; i < n;) {
    UChar32 c = 0;
    U8_NEXT_OR_FFFD(b, i, n, c);
    out.push_back(static_cast<char32_t>(c));
  }
  return out;
}

float dialog_width(tk::Context& ctx, std::string_view s) {
  return text_width_font(ctx, tahoma(), s).x;
}

}  // namespace

Font tahoma() {
  return {"tahoma", theme::font_size(theme::font_theme().sizes[palette::Size::font_dialog])};
}

Font tahoma_bold() {
  return {"tahoma-bold",
          theme::font_size(theme::font_theme().sizes[palette::Size::font_dialog_bold])};
}

tt::GalleyPtr galley_dir(tk::Context& ctx, const Font& font, std::string_view text,
                         tt::Direction dir) {
  return tt::TextLayer::of(ctx).layout(font.family, font.size, text, dir);
}

tt::GalleyPtr galley(tk::Context& ctx, const Font& font, std::string_view text) {
  return galley_dir(ctx, font, text,
                    interface_language().rtl ? tt::Direction::Rtl : tt::Direction::Ltr);
}

tk::Rect paint_galley(Painter& p, float x, float y, const tt::Galley& g, palette::Colour colour) {
  const float left = std::round(x);
  // The baseline is the lower edge of row y: for y 20 and a first baseline of 11, top is 10 and
  // the letters stand on row 20. Both edges are rounded to whole units.
  const float top = std::round(y + 1 - g.first_baseline());
  tt::TextLayer::of(p.ctx()).paint(p.list(), {left, top}, g, draw_colour(colour));
  const tk::Rect box{{left, top}, {left + g.size.x, top + g.size.y}};
  audit_text({p.ui.viewport_id(), p.ui.pass_number(), p.layer, box, p.clip, g.text,
              interface_language().code});
  return box;
}

tk::Rect text_font(Painter& p, const Font& font, float x, float y, std::string_view text,
                   palette::Colour colour) {
  const auto g = galley(p.ctx(), font, text);
  float left = std::round(x);
  // Mirroring needs the laid-out width, because the text's right edge has to land at the mirrored
  // x.
  if (p.mirror) left = *p.mirror - (left + g->size.x);
  return paint_galley(p, left, y, *g, colour);
}

tk::Rect text(Painter& p, float x, float y, std::string_view s, palette::Colour colour) {
  const tk::Rect r = text_font(p, tahoma(), x, y, s, colour);
  remember_caption(p.ui, s, r);
  return r;
}

// Unlike text_font, x is already a final position: the text runs right from it, or ends at it on a
// mirrored surface.
tk::Rect text_start(Painter& p, const Font& font, float x, float y, std::string_view s,
                    palette::Colour colour) {
  const auto g = galley(p.ctx(), font, s);
  return paint_galley(p, p.mirror ? x - g->size.x : x, y, *g, colour);
}

// Moves a label left before cutting it. With right 200, x 150 and width 80 it starts at 115 and
// ends at 195; with leftmost 130 it starts there and is cut to 65. A NaN leftmost sets no limit,
// and the bool tells whether text_fit changed the label.
std::pair<tk::Rect, bool> label_into(Painter& p, float x, float y, std::string_view s,
                                     palette::Colour colour, float right, float leftmost) {
  const float w = dialog_width(p.ctx(), s);
  if (x + w <= right - 5) return {text(p, x, y, s, colour), false};
  float at = right - 5 - w;
  if (!std::isnan(leftmost)) at = std::max(at, leftmost);
  const Fitted f = text_fit(p, at, y, s, colour, right - 5);
  return {f.rect, f.cut};
}

tk::Vec2 text_width_font(tk::Context& ctx, const Font& font, std::string_view s) {
  return galley(ctx, font, s)->size;
}

// For a text 50 wide the full width is 66. A given width of 75 shrinks to 66, 60 is kept, and 52
// leaves less than 4 to spare and so becomes 66. NaN means no width was given.
float label_width_for(float w, float given) {
  const float wide = std::ceil(w + 16);
  if (std::isnan(given) || !(w <= given - 4)) return wide;
  return std::min(given, wide);
}

float label_width(tk::Context& ctx, std::string_view label, float given) {
  return label_width_for(dialog_width(ctx, without_ampersands(i18n::t(label))), given);
}

// Measures the translations but returns the untranslated label, ready for label_width. On a tie
// the later label wins, and an empty list gives an empty view.
std::string_view widest_label(tk::Context& ctx, std::span<const std::string_view> labels) {
  std::string_view best;
  float widest = -1;
  for (std::string_view l : labels) {
    const float w = dialog_width(ctx, without_ampersands(i18n::t(l)));
    if (w >= widest) widest = w, best = l;
  }
  return best;
}

float checkbox_caption_end(tk::Context& ctx, float x, std::string_view caption) {
  return x + 16 + dialog_width(ctx, i18n::t(caption));
}

// An untranslated caption keeps the control where it was. Otherwise the control follows the text:
// x 10 and a width of 60 put it at 10 + 16 + 60 + 2 = 88.
std::pair<float, float> caption_gap(tk::Context& ctx, float x, float control_x,
                                    std::string_view caption) {
  const std::string_view shown = i18n::t(caption);
  if (shown == caption) return {x, control_x};
  return {x, x + 16 + dialog_width(ctx, shown) + 2};
}

// The index counts code points, not bytes, and the second value is the last column covered, hence
// the - 1. An index past the end gives {x, x}.
std::pair<float, float> char_span(tk::Context& ctx, const Font& font, std::string_view s,
                                  std::size_t index, float x) {
  const std::u32string cs = code_points(s);
  if (index >= cs.size()) return {x, x};
  const std::string one(
      s.substr(offset_of(s, index), offset_of(s, index + 1) - offset_of(s, index)));
  const float own = text_width_font(ctx, font, one).x;
  if (!interface_language().rtl) {
    const float left = x + text_width_font(ctx, font, s.substr(0, offset_of(s, index))).x;
    return {left, left + own - 1};
  }
  const auto g = galley_dir(ctx, font, s, tt::Direction::Rtl);
  // In a right-to-left layout the width of the preceding text does not give the position, so the
  // glyph is looked up by character. Equal characters are told apart by count: for index 3 of
  // "abca" one match is skipped and the second is taken.
  const auto before = std::count(cs.begin(), cs.begin() + std::ptrdiff_t(index), cs[index]);
  std::ptrdiff_t seen = 0;
  if (!g->rows.empty())
    for (const tt::Glyph& gl : g->rows.front().glyphs)
      if (gl.ch == cs[index] && seen++ == before) {
        const float left = x + gl.x;
        return {left, left + std::max(1.f, std::round(gl.advance)) - 1};
      }
  return {x, x + own - 1};
}

// Hangul is not in these ranges, so wrapping treats Korean words like Latin ones.
bool cjk(char32_t c) {
  return (c >= 0x3000 && c <= 0x303F) || (c >= 0x3040 && c <= 0x30FF) ||
         (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF);
}

void full_on_hover(tk::Ui& ui, tk::Rect rect, std::string_view key, std::string_view s) {
  tk::Response r =
      ui.interact(rect, tk::Id::with(ui.viewport_id(), "full-on-hover", key), tk::Sense::hover());
  ui.hover_text(r, s);
}

std::pair<tk::Rect, bool> text_in_window(Painter& p, float x, float y, std::string_view s,
                                         palette::Colour colour) {
  const Fitted f = text_fit(p, x, y, s, colour, p.clip.max.x);
  if (f.cut) full_on_hover(p.ui, f.rect, std::string("in-window\x1f") + std::string(s), s);
  return {f.rect, f.cut};
}

}  // namespace skerrydownloadmanager::winui
