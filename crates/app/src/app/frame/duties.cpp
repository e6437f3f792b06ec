// Duties of the tick that take in what other threads left behind.
#include "jvr_crash/logs/logs.hpp"
#include "kiln_os/regular_file.hpp"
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

void App::tell_refused_files() {
  const auto told = kiln_os::take_refusals();
  if (told.empty()) return;
  std::string text;
  for (const auto& sentence : told) {
    jvr_crash::logs::logger("skerrydownloadmanager::app").warn("{}", sentence);
    text += (text.empty() ? "" : "\n") + sentence;
  }
  // Several at once go in one notice: none of them may be lost behind another.
  if (windows.notice && windows.notice->message) text = *windows.notice->message + "\n" + text;
  windows.notice = Notice{"Skerry Download Manager", std::move(text)};
}

}  // namespace skerrydownloadmanager::app
