#pragma once
// What was asked of windows that the windowed program does not show yet.

#include <string>
#include <vector>

#include "jvr_ipc/command.hpp"
#include "skerrydownloadmanager/app/cmd.hpp"

namespace skerrydownloadmanager::app {

// Windows asked for before they can be shown, each with what it was asked with, in order.
struct PendingWindows {
  bool main = false;                       // the main window was asked to come into view
  std::vector<Cmd> commands;               // UI commands whose windows come later
  std::vector<std::string> named;          // test and screenshot windows by name
  std::vector<jvr_ipc::Command> torrents;  // magnet links, torrent files, torrents on the web
  std::vector<jvr_ipc::Command> videos;    // video pages
};

}  // namespace skerrydownloadmanager::app
