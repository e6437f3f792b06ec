#pragma once
// The fixed tables of the progress window's pages and the torrent files window: a header row,
// rows of 17 points, an optional tick box and file icon in the first column, cells cut with an
// ellipsis that show their whole text on hover and offer "Copy", scrolled by the wheel and a bar.
// The "Hide tab" button of the progress window's pages lives here too.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "jvr_toolkit/images.hpp"
#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/winui/painter.hpp"

namespace skerrydownloadmanager::progress {

inline constexpr float kRowHeight = 17;

// (x offset from the table's origin, English caption).
using Header = std::pair<float, std::string_view>;

// The identity of a table in a window: its first row and wheel rest are kept under it.
tk::Id table_id(tk::Ui& ui, std::string_view table);

// The first visible row of `total` after this frame's wheel over `rect`, `visible` rows shown.
std::uint64_t first_row(tk::Ui& ui, tk::Id table, tk::Rect rect, std::uint64_t total,
                        std::uint64_t visible);
// The pure part: the stored first row and wheel rest, and the rows the wheel turned.
struct Scrolled {
  std::uint64_t first = 0;
  float rest = 0;
};
Scrolled scroll_rows(std::uint64_t first, float rest, float rows, std::uint64_t total,
                     std::uint64_t visible);
// The vertical bar beside the rows; true when the user moved it.
bool rows_bar(tk::Ui& ui, tk::Id table, tk::Rect rect, std::uint64_t total, std::uint64_t visible,
              std::uint64_t first);

// Draws the table at (x, y) with `visible` rows; the row whose tick box was clicked. With
// `ticks`, the first cell also shows the file-type icon of its text, from `icons` when given.
std::optional<std::size_t> table_sized(tk::Ui& ui, winui::Painter& p, float x, float y,
                                       std::string_view table, std::span<const Header> headers,
                                       std::span<const float> dividers,
                                       std::span<const std::vector<std::string>> rows, bool ticks,
                                       std::span<const bool> ticked, std::size_t visible,
                                       tk::Images* icons = nullptr);
// The files of a torrent: "File", "Size", "Done", with a tick box and an icon per file.
std::optional<std::size_t> files_table(tk::Ui& ui, winui::Painter& p, float x, float y,
                                       std::string_view table,
                                       std::span<const std::vector<std::string>> rows,
                                       std::span<const bool> ticked, std::size_t visible,
                                       tk::Images& icons);

// "Hide tab" at the bottom right of a page; true on a click.
bool hide_tab(tk::Ui& ui, float x, float y);

}  // namespace skerrydownloadmanager::progress
