#pragma once
// Whether access keys are underlined: always in palettes that ask for it, else once the
// keyboard was used.

#include "jvr_toolkit/ui.hpp"

namespace skerrydownloadmanager::winui {

bool cues(tk::Ui& ui);
void show_cues(tk::Ui& ui);

}  // namespace skerrydownloadmanager::winui
