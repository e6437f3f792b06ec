#include "skerrydownloadmanager/dialogs/drag_out.hpp"

#include "jvr_crash/logs/logs.hpp"

namespace skerrydownloadmanager::dialogs {

// The drag source of this desktop is still to come: the handle says so in the log and
// changes nothing.
void drag_file_out(tk::Ui&, std::uint64_t id, const std::filesystem::path&) {
  jvr_crash::logs::logger("skerrydownloadmanager::dialogs")
      .warn("drag out: no drag source on this desktop yet, download {} stays where it is", id);
}

bool dragging_out() {
  return false;
}

}  // namespace skerrydownloadmanager::dialogs
