#pragma once
// The extra height a control asks its dialog for, kept per window from one frame to the next.

#include <string_view>

#include "jvr_toolkit/ui.hpp"

namespace skerrydownloadmanager::dialogs {

// The growth stored under ("grow", key) for this window; 0 when none is.
float grow_extra(tk::Ui& ui, std::string_view key);
// The same, of another window: the growth its passes stored.
float grow_extra_in(const tk::Memory& memory, tk::Id viewport, std::string_view key);
// Stores ceil(max(height, 0)) under the key and asks for a repaint when it changed.
void grow_px(tk::Ui& ui, std::string_view key, float height);

}  // namespace skerrydownloadmanager::dialogs
