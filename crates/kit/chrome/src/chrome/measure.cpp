/*
 * Computes the sizes of menu rows, popup windows and menu-bar headings from their translated
 * labels, without painting. menu_size_rows measures each row and hands the widths to menu_size_of,
 * which adds the fixed spacing; bar_layout gets translation and measuring as functions. The
 * drawing code uses the same font and row text, so what is measured is what is drawn.
 */
#include "skerrydownloadmanager/chrome/measure.hpp"

#include <algorithm>
#include <cmath>

#include "jvr_toolkit/text/definitions.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/theme/fonts.hpp"
#include "skerrydownloadmanager/win32/menu_text.hpp"

namespace skerrydownloadmanager::chrome {

winui::Font interface_font() {
  return {std::string(tk::text::kProportional),
          theme::font_size(theme::font_theme().sizes[palette::Size::font_ui])};
}

// The system's width is kept unless the toolkit's is more than 1 larger: 80.5 against 80 gives 80,
// while 82 against 80 gives 82.
float menu_width_for(float toolkit, float system) {
  return toolkit > system + 1 ? toolkit : system;
}

float menu_width(tk::Context& ctx, std::string_view text) {
  const float w = std::ceil(winui::text_width_font(ctx, interface_font(), text).x);
  return menu_width_for(w, static_cast<float>(win32::menu_text_width(ctx, text)));
}

// An item with text 80 and shortcut 40 plus a separator give a width of 80 + 28 + 40 + 38 + 30 =
// 216 and a height of 6 + 22 + 9 = 37. One sub-menu row widens the whole menu by 18. Without rows
// the result is 68 by 6.
MenuSize menu_size_of(const std::vector<RowWidth>& rows) {
  float widest = 0, height = 6;
  bool any_sub = false;
  for (const RowWidth& r : rows) {
    if (r.kind == Row::Kind::separator) {
      height += 9;
      continue;
    }
    height += 22;
    any_sub = any_sub || r.kind == Row::Kind::sub;
    widest = std::max(widest, r.shortcut ? r.text + 28 + *r.shortcut : r.text);
  }
  return {widest + 38 + (any_sub ? 48.f : 30.f), height};
}

// Rows that draw their shortcut separately drop it from the label, so it does not appear twice.
std::string row_text(const Row& row) {
  std::string text = plain(i18n::tc("menu", row.label)).text;
  const bool item = row.kind == Row::Kind::item || row.kind == Row::Kind::radio;
  return item && row.shortcut ? without_shortcut(text) : text;
}

MenuSize menu_size_rows(tk::Context& ctx, const std::vector<Row>& rows) {
  std::vector<RowWidth> widths;
  widths.reserve(rows.size());
  for (const Row& r : rows) {
    RowWidth w{r.kind, 0, std::nullopt};
    if (r.kind != Row::Kind::separator) w.text = menu_width(ctx, row_text(r));
    if (r.kind != Row::Kind::sub && r.kind != Row::Kind::separator && r.shortcut)
      w.shortcut =
          std::ceil(winui::text_width_font(ctx, interface_font(), key_label(*r.shortcut)).x);
    widths.push_back(w);
  }
  return menu_size_of(widths);
}

// The fixed table applies only if each label equals its source text; a single translated one
// switches the whole bar to measured positions. A first label 30 wide then takes 44, with its text
// at 7, and the next heading starts at 44.
std::vector<BarHeading> bar_layout(const std::function<std::string(std::string_view)>& translate,
                                   const std::function<float(std::string_view)>& measure) {
  struct Fixed {
    float x, width, text_x;
  };
  // Indexed in step with kBarHeadings, so it needs an entry for each heading there.
  static constexpr Fixed kFixed[] = {
      {0, 42, 7}, {42, 32, 49}, {74, 73, 81}, {147, 39, 154}, {186, 39, 193}};
  std::vector<BarHeading> out;
  bool english = true;
  for (std::string_view source : kBarHeadings) {
    out.push_back({translate(source), 0, 0, 0});
    english = english && out.back().label == source;
  }
  float x = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (english) {
      out[i].x = kFixed[i].x;
      out[i].width = kFixed[i].width;
      out[i].text_x = kFixed[i].text_x;
      continue;
    }
    out[i].x = x;
    out[i].width = measure(plain(out[i].label).text) + 14;
    out[i].text_x = x + 7;
    x += out[i].width;
  }
  return out;
}

std::vector<BarHeading> menus(tk::Context& ctx) {
  return bar_layout([](std::string_view s) { return std::string(i18n::tc("menubar", s)); },
                    [&](std::string_view s) { return menu_width(ctx, s); });
}

}  // namespace skerrydownloadmanager::chrome
