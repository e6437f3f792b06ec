#pragma once
// Handing files, folders and addresses to the desktop's default handler.

#include <string>

namespace skerrydownloadmanager::launch {

// Opens the path or address with xdg-open on a short-lived thread named "launch"; returns at
// once and ignores failures (a missing handler or file opens nothing).
void open(std::string target);

}  // namespace skerrydownloadmanager::launch
