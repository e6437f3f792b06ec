#pragma once

#include "jvr_toolkit/context.hpp"
#include "skerrydownloadmanager/app/app.hpp"

namespace skerrydownloadmanager::windowed {

// Links the program's windows to the desktop once, as the first window is made: every text
// box of every window pastes the clipboard's text, the edit menus know it, the controller
// watches it for copied addresses and shows its progress on the taskbar button.
void connect_desktop(tk::Context& context, app::App& controller);

}  // namespace skerrydownloadmanager::windowed
