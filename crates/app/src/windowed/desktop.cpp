/*
 * Ties the toolkit context, the platform clipboard and the controller together. The clipboard is
 * set up first, then given a way to wake the window, and the controller receives its clipboard and
 * taskbar access as members.
 */
#include "desktop.hpp"

#include "app/core/app_log.hpp"
#include "jvr_platform/clipboard.hpp"
#include "jvr_toolkit/clipboard.hpp"
#include "skerrydownloadmanager/root/offscreen.hpp"
#include "skerrydownloadmanager/winui/edit_menu.hpp"

namespace skerrydownloadmanager::windowed {
namespace {

namespace clip = jvr_platform::clipboard;

}  // namespace

void connect_desktop(tk::Context& context, app::App& controller) {
  clip::set_up({.offscreen = offscreen(), .display = {}, .log = app::desktop_log()});
  // One context draws every window, so its paste source serves all of their text boxes.
  context.set_paste_source(tk::clipboard_paste_source());
  // The callback owns a repaint handle, not a reference to the context.
  clip::set_window([repaint = context.repaint_handle()] { repaint.request(); });
  winui::set_clipboard_texts(winui::reader_clipboard_texts());
  // Each call passes on the current watching state before reading what was copied.
  controller.copied_text = [](bool watching) {
    clip::watch(watching);
    return clip::copied();
  };
  controller.taskbar =
      jvr_platform::session_taskbar_list("skerrydownloadmanager.desktop", app::desktop_log());
}

}  // namespace skerrydownloadmanager::windowed
