#pragma once
// What the two watchers share inside the module.

#include <cstdint>

namespace skerrydownloadmanager::lookwatch {

// Asks the registered window for a frame; from any thread.
void ask_repaint();
// Makes the window's registration without asking for anything: a watcher made after it is
// gone before it. A frame asked there would wake the window at every look-up of the look.
void keep_registration();
// The system-look slot's generation; 0 before its watcher started.
std::uint64_t system_generation();

}  // namespace skerrydownloadmanager::lookwatch
