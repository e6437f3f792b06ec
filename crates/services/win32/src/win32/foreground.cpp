/*
 * Applies the platform's no-focus setting to each visible window that already has a native handle;
 * a window that gets its handle later needs another call.
 */
#include "skerrydownloadmanager/win32/foreground.hpp"

#include "jvr_platform/x11_window.hpp"
#include "jvr_toolkit/context.hpp"

namespace skerrydownloadmanager::win32 {

void keep_from_foreground(const tk::Context& ctx) {
  for (const tk::ViewportState* vp : ctx.shown_viewports())
    if (vp->info().visible && vp->info().native_handle != 0)
      jvr_platform::x11::keep_from_foreground(vp->info().native_handle);
}

}  // namespace skerrydownloadmanager::win32
