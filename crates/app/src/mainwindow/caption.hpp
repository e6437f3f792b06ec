#pragma once
// The main window's drawn title bar: the switch between the theme's bar and the window
// manager's frame, the bar with its hit regions, and what its buttons and a double click on it
// do.

#include <cstdint>
#include <optional>

#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/mainwindow/state.hpp"

namespace skerrydownloadmanager::mainwindow {

// Each frame before the window's content: frames the window for the theme's caption style and,
// while the bar is drawn, draws it across the window's top 32 points.
void drawn_caption(tk::Ui& ui, State& state);

// Presses the window system took for moving the window, counted into double clicks: true when
// the press at `ms` ends one. `last` holds the press that may start the next.
bool double_press(std::optional<std::uint32_t>& last, std::uint32_t ms);

}  // namespace skerrydownloadmanager::mainwindow
