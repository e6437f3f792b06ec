#pragma once

#include <X11/Xlib.h>

namespace jvr_platform::x11 {

// An error handler for requests on a window that may vanish between two of them: Xlib's
// default one ends the process.
inline int ignore_errors(Display*, XErrorEvent*) {
  return 0;
}

}  // namespace jvr_platform::x11
