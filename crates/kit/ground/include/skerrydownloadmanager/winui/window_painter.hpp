#pragma once
// A painter over the whole window content, mirrored when the current surface is.

#include "skerrydownloadmanager/winui/painter.hpp"

namespace skerrydownloadmanager::winui {

// Clipped to the window's content (0, 0)..(width, height), on the pass's current layer.
Painter window_painter(tk::Ui& ui);

}  // namespace skerrydownloadmanager::winui
