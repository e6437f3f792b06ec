// Opening a download: its file when it is complete, else its progress window.
#include <algorithm>

#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/dialogs/open_file.hpp"
#include "skerrydownloadmanager/progress/progress.hpp"

namespace skerrydownloadmanager::app {

void App::open_item(std::uint64_t id) {
  auto* row = item(id);
  if (!row) return;
  if (row->status == model::Status::Complete) {
    dialogs::open_download(row->dest, row->moved_away);
    return;
  }
  // A download gets one progress window: an existing one is shown again if hidden or raised if
  // visible, and a new one is made only when none has this id.
  const auto window = std::ranges::find(windows.progress_windows, id, &progress::Progress::id);
  if (window != windows.progress_windows.end()) {
    if (window->hidden)
      window->hidden = false;
    else
      window->raise = true;
    return;
  }
  windows.progress_windows.push_back(progress::Progress::make(id, list.settings.show_complete));
}

}  // namespace skerrydownloadmanager::app
