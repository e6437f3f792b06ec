#pragma once
// What the two watchers share inside the module.

#include <cstdint>

namespace skerrydownloadmanager::lookwatch {

// Asks the registered window for a frame; from any thread.
void ask_repaint();
// The system-look slot's generation; 0 before its watcher started.
std::uint64_t system_generation();

}  // namespace skerrydownloadmanager::lookwatch
