#pragma once
// The window-wide tab shortcuts: Ctrl+Tab and Ctrl+PageDown for the next tab, Ctrl+Shift+Tab
// and Ctrl+PageUp for the previous one, whatever has the focus.

#include <cstddef>
#include <optional>

#include "jvr_toolkit/ui.hpp"

namespace skerrydownloadmanager::winui {

// Takes the shortcuts out of this frame's input; `count` is at least 1. Next wins when both
// come in one frame.
std::optional<std::size_t> tab_keys(tk::Ui& ui, std::size_t count, std::size_t current);

}  // namespace skerrydownloadmanager::winui
