#pragma once
// The records a popup keeps between frames beside its cursor, and the helpers the key
// handling, the level windows and the mirror share.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/chrome/cursor.hpp"
#include "skerrydownloadmanager/chrome/rows.hpp"

namespace skerrydownloadmanager::chrome {

struct MenuFocus {
  bool waiting = false;  // the focus-loss grace period runs
  double since = 0;
  bool active = false;  // the menu has had the focus since it opened
};

struct Shown {
  std::uint64_t first_pass = 0;
  std::uint64_t last_pass = 0;
  MenuFocus focus;
};

// The open sub-menu index when it names a sub-menu row of `rows`.
std::optional<std::size_t> valid_open_sub(tk::Ui& ui, std::string_view name,
                                          const std::vector<Row>& rows);
// An index that lies outside the rows counts as none.
std::optional<std::size_t> inside(std::optional<std::size_t> i, std::size_t n);

// The screen rectangle of a level's window asked at (x, y) in screen points.
tk::Rect level_rect(tk::Ui& ui, const std::vector<Row>& rows, float x, float y,
                    std::optional<tk::Rect> opener);
// The owner window's origin on the screen; none when the toolkit does not report it.
tk::Pos2 owner_origin(tk::Ui& ui);

inline constexpr float kRowHeight = 22;
inline constexpr float kSeparatorHeight = 9;
inline constexpr float kFirstRow = 3;

// The mirror of the menu in the owner's accessibility tree while the keyboard drives it.
void mirror_for_screen_readers(tk::Ui& ui, std::string_view name, const std::vector<Row>& rows,
                               tk::Rect level0, MenuCursor cursor);

}  // namespace skerrydownloadmanager::chrome
