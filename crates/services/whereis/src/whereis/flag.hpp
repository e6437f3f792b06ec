#pragma once
// A country's flag from the built-in flag sheet.

#include <string_view>

#include "jvr_toolkit/images.hpp"
#include "jvr_toolkit/ui.hpp"

namespace skerrydownloadmanager::whereis {

// Draws the flag of a two-letter code scaled into `rect` (screen points) and framed; false,
// drawing nothing, when the sheet holds no flag for it or is not ready yet.
bool paint_flag(tk::Ui& ui, tk::Images& images, std::string_view code, tk::Rect rect);

}  // namespace skerrydownloadmanager::whereis
