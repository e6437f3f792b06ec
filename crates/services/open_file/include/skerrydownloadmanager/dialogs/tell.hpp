#pragma once
// Notices that work on other threads leaves for the main window; the tick shows the newest.

#include <string>
#include <utility>
#include <vector>

namespace skerrydownloadmanager::dialogs {

// Queues a notice (title, text); safe from any thread.
void tell(std::string title, std::string text);
// Takes every queued notice, oldest first.
std::vector<std::pair<std::string, std::string>> told();

}  // namespace skerrydownloadmanager::dialogs
