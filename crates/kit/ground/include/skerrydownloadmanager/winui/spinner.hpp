#pragma once
// The small rotating busy mark of the windows that wait on background work.

#include "skerrydownloadmanager/winui/painter.hpp"

namespace skerrydownloadmanager::winui {

// A ring with a 270° arc turning clockwise around (cx, cy), logical points of the painter's
// surface; asks for the next frame at once so it keeps turning.
void spinner(Painter& p, float cx, float cy, float radius);

}  // namespace skerrydownloadmanager::winui
