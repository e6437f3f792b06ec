#pragma once
// Dragging a finished file out of its Download complete window into another program, and
// following where a move took it.

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "jvr_toolkit/ui.hpp"

namespace skerrydownloadmanager::dialogs {

// Starts the drag of the file from the window of this pass on a "drag out" thread; a move is
// followed through the file's folder, the user's folders, `watched` and the trash, and reported
// under the download's id. Does nothing while another drag runs.
void drag_file_out(tk::Ui& window, std::uint64_t id, const std::filesystem::path& file,
                   std::span<const std::filesystem::path> watched);
// True while a drag out runs and for 500 ms after the last one ended.
bool dragging_out();

// The folders a follow watches besides the file's own: the user's folders and the trash.
std::vector<std::filesystem::path> follow_folders(std::span<const std::filesystem::path> watched);

}  // namespace skerrydownloadmanager::dialogs
