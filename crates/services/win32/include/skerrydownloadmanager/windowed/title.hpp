#pragma once
// The main window's title, which the tray, the title bar and the search for the program's own
// windows all name it by.

#include <string>

namespace skerrydownloadmanager::windowed {

// "Skerry Download Manager " and the program's version.
const std::string& main_title();

}  // namespace skerrydownloadmanager::windowed
