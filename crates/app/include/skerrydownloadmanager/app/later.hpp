#pragma once
// Stand-ins for the parts of the application state whose windows and services are not built
// yet. Each holds nothing (or only what the controller already reads) and is replaced by the
// real record when its window or service arrives; nothing in the program reads a result from
// them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "jvr_engine/url/url.hpp"
#include "jvr_ipc/command.hpp"
#include "jvr_platform/file_dialog.hpp"
#include "skerrydownloadmanager/model/item.hpp"
#include "skerrydownloadmanager/model/new_download.hpp"
#include "skerrydownloadmanager/queue/queue.hpp"

namespace skerrydownloadmanager::app {

using model::NewUrl;
using model::Replacing;

// A system file dialog asked for and not answered yet.
struct Pick {
  std::string kind;
  std::string title;
  std::filesystem::path folder;     // empty: the dialog's own start
  std::optional<std::string> name;  // the file name proposed by a save dialog
  std::vector<jvr_platform::DialogFilter> filters;
  bool started = false;  // handed to the picker plug-in
};

namespace later {

struct KeptAnswer {};

}  // namespace later
}  // namespace skerrydownloadmanager::app
