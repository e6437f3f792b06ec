#pragma once
// Measuring menu texts and menus: the interface font, a text's menu width, a popup's outer
// size and the five menu-bar headings.

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "jvr_toolkit/context.hpp"
#include "skerrydownloadmanager/chrome/rows.hpp"
#include "skerrydownloadmanager/winui/text.hpp"

namespace skerrydownloadmanager::chrome {

// The interface font: the proportional family at the theme's `font.ui` size.
winui::Font interface_font();
// The larger of the toolkit's width (rounded up) and the system menu font's, the toolkit's
// only when it exceeds the other by more than a pixel.
float menu_width(tk::Context& ctx, std::string_view text);
float menu_width_for(float toolkit, float system);

struct MenuSize {
  float width = 0;
  float height = 0;
  bool operator==(const MenuSize&) const = default;
};
// What one row needs: the measured text, and beside a shortcut the gap and the key label.
struct RowWidth {
  Row::Kind kind = Row::Kind::item;
  float text = 0;
  std::optional<float> shortcut;
};
// The outer size from the rows' widths (pure).
MenuSize menu_size_of(const std::vector<RowWidth>& rows);
MenuSize menu_size_rows(tk::Context& ctx, const std::vector<Row>& rows);
template <typename T>
MenuSize menu_size(tk::Context& ctx, const std::vector<MenuEntry<T>>& entries,
                   const ShortcutOf<T>& shortcut_of) {
  return menu_size_rows(ctx, rows_of(entries, shortcut_of));
}
// The label as a menu row shows it: translated with "menu", marks removed, and the hint
// dropped when the command has a shortcut.
std::string row_text(const Row& row);

struct BarHeading {
  std::string label;  // translated, with its "&" mark
  float x = 0;
  float width = 0;
  float text_x = 0;
  bool operator==(const BarHeading&) const = default;
};
inline constexpr std::array<std::string_view, 5> kBarHeadings = {"&Tasks", "&File", "&Downloads",
                                                                 "&View", "&Help"};
// The headings from a translator ("menubar" context) and a measure of plain texts (pure).
std::vector<BarHeading> bar_layout(const std::function<std::string(std::string_view)>& translate,
                                   const std::function<float(std::string_view)>& measure);
std::vector<BarHeading> menus(tk::Context& ctx);

}  // namespace skerrydownloadmanager::chrome
