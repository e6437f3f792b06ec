#pragma once
// What the controller holds back for windows: additions waiting for the duplicate question,
// and what was asked of windows that the windowed program does not show yet.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "jvr_ipc/command.hpp"
#include "skerrydownloadmanager/app/cmd.hpp"
#include "skerrydownloadmanager/app/later.hpp"
#include "skerrydownloadmanager/dialogs/duplicate.hpp"
#include "skerrydownloadmanager/videodlg/dialog.hpp"

namespace skerrydownloadmanager::app {

// A video held back by the duplicate question, with how it was to be added.
struct PendingVideo {
  videodlg::VideoAdd add;
  bool start = true;
};

// An addition held back by the duplicate question: an outside command, a new address of the
// Add URL window or a video.
struct Pending {
  std::variant<jvr_ipc::Command, NewUrl, PendingVideo> what;
};

using Duplicate = dialogs::Duplicate;

struct DuplicateQuestion {
  std::uint64_t id = 0;  // the existing row
  Pending pending;
  Duplicate dialog;
};

// Windows asked for before they can be shown, each with what it was asked with, in order.
struct PendingWindows {
  bool main = false;                       // the main window was asked to come into view
  std::vector<Cmd> commands;               // UI commands whose windows come later
  std::vector<std::string> named;          // test and screenshot windows by name
  std::vector<jvr_ipc::Command> torrents;  // magnet links, torrent files, torrents on the web
  std::vector<jvr_ipc::Command> videos;    // video pages
};

}  // namespace skerrydownloadmanager::app
