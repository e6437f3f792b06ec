// Duties of the tick that take in what other threads left behind.
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/dialogs/tell.hpp"

namespace skerrydownloadmanager::app {

void Windows::take_notices() {
  auto notices = dialogs::told();
  if (notices.empty()) return;
  // Only the newest is shown; older ones taken with it are dropped.
  auto& [title, text] = notices.back();
  notice = Notice{std::move(title), std::move(text)};
}

}  // namespace skerrydownloadmanager::app
