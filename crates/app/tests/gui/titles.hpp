#pragma once
// The titles of the program's windows and menus the checks under Xvfb look for.
#include <string>

namespace program_test {

inline const std::string kTitle = "Skerry Download Manager 1.0.10";
inline const std::string kFileInfo = "Download File Info";
inline const std::string kOptions = "Skerry Download Manager Configuration";
inline const std::string kProps = "File Properties";
inline const std::string kVideo = "Download video from a page";
// The main window's menus, in the order they open.
inline const std::string kMenu0 = "skerrydownloadmanager menu 0";
inline const std::string kMenu1 = "skerrydownloadmanager menu 1";

}  // namespace program_test
