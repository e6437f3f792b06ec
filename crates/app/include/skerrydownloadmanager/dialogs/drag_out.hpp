#pragma once
// Dragging a finished file out of its Download complete window into another program, and
// following where a move took it.

#include <cstdint>
#include <filesystem>

#include "jvr_toolkit/ui.hpp"

namespace skerrydownloadmanager::dialogs {

// Starts the drag of the file from the window of this pass; its result is reported under
// the download's id. Does nothing while another drag out runs.
void drag_file_out(tk::Ui& window, std::uint64_t id, const std::filesystem::path& file);
// True while a drag out runs and for 500 ms after the last one ended.
bool dragging_out();

}  // namespace skerrydownloadmanager::dialogs
