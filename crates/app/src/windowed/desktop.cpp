#include "desktop.hpp"

#include "jvr_crash/logs/logs.hpp"
#include "jvr_platform/clipboard.hpp"
#include "jvr_toolkit/clipboard.hpp"
#include "skerrydownloadmanager/root/offscreen.hpp"
#include "skerrydownloadmanager/winui/edit_menu.hpp"

namespace skerrydownloadmanager::windowed {
namespace {

namespace clip = jvr_platform::clipboard;

void desktop_log(jvr_platform::LogLevel level, std::string_view text) {
  auto& log = jvr_crash::logs::logger("skerrydownloadmanager::app");
  if (level == jvr_platform::LogLevel::Warning)
    log.warn("{}", text);
  else
    log.info("{}", text);
}

}  // namespace

void connect_desktop(tk::Context& context, app::App& controller) {
  clip::set_up({.offscreen = offscreen(), .display = {}, .log = desktop_log});
  // One context draws every window, so its paste source serves all of their text boxes.
  context.set_paste_source(tk::clipboard_paste_source());
  clip::set_window([repaint = context.repaint_handle()] { repaint.request(); });
  winui::set_clipboard_texts(winui::reader_clipboard_texts());
  controller.copied_text = [](bool watching) {
    clip::watch(watching);
    return clip::copied();
  };
  controller.taskbar =
      jvr_platform::session_taskbar_list("skerrydownloadmanager.desktop", desktop_log);
}

}  // namespace skerrydownloadmanager::windowed
