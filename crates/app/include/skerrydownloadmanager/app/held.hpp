#pragma once
// Additions the controller holds back while the duplicate question is asked.

#include <cstdint>
#include <optional>
#include <variant>

#include "jvr_ipc/command.hpp"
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

}  // namespace skerrydownloadmanager::app
