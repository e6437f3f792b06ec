#pragma once
// Where a dialog window opens and how large it is shown: centred on the main window, kept
// inside the work area, fitted to the room on the monitor, grown by the lines its body wraps.
// Sizes and positions are points.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "jvr_toolkit/ui.hpp"

namespace skerrydownloadmanager::dialogs {

// The main window's outer rectangle (left, top, right, bottom) in points and the zoom it was
// measured at; the main window writes it every frame.
using MainRect = std::array<float, 5>;
inline constexpr std::string_view kMainRect = "jvr-main-rect";
void set_main_rect(tk::Context& ctx, tk::Rect outer, float zoom);

// The key of a dialog's records, from its window name; and the key of one of its records.
tk::Id dialog_key(std::string_view name);
tk::Id record_key(tk::Id dialog, std::string_view suffix);
// The viewport of a dialog window, from its window name alone.
tk::Id viewport_of(std::string_view name);

// The pure rules, for the numbers alone.
// The outer top-left corner of a window of client size `size` centred on `main`, kept inside
// `work` when there is one.
tk::Pos2 centred(tk::Rect main, std::optional<tk::Rect> work, tk::Vec2 size, float zoom);
// The requested size fitted to the room: an axis that does not fit brings a scroll bar on the
// other; the room is never taken as less than 120 points either way.
tk::Vec2 fit_to_room(std::optional<tk::Vec2> room, tk::Vec2 size);
// The growth for wrapped lines beyond those the layout holds: 13 points a line.
float growth_for(int lines, int held);

// The main window's rectangle at the current zoom; none before it reported one.
std::optional<tk::Rect> main_rect(tk::Context& ctx);
// The remembered position for this zoom, else the centred one (remembered); none without a
// main-window rectangle.
std::optional<tk::Pos2> place(tk::Ui& ui, tk::Id key, tk::Vec2 size);
void forget_place(tk::Context& ctx, tk::Id key);
tk::Vec2 shown_size(tk::Ui& ui, tk::Vec2 size);
// The body's growth of the window `name`, stored in the dialog's own viewport.
float grow_extra(tk::Context& ctx, std::string_view name);
void grow_to(tk::Ui& ui, std::string_view name, int lines, int held);
// Whether the window's pixels per point changed since its previous frame (false in its first).
bool follow_scale(tk::Ui& window, tk::Id key);

}  // namespace skerrydownloadmanager::dialogs
