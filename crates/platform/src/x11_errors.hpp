#pragma once
// Xlib's error handler is one per process, and a thread that sets its own and then puts the old
// one back can undo what another thread set meanwhile. So one handler is installed for good and
// routes each protocol error by the connection it came on.

#include <X11/Xlib.h>

#include <functional>
#include <optional>

namespace jvr_platform::x11::errors {

// Installs the one handler now, when it is not yet.
void route();
// Errors on `d` are kept, the first one only, until taken.
void keep(Display* d);
// Errors on `d` are dropped: it only sends hints to windows that may vanish at any time.
void ignore(Display* d);
// The loss of `d` is lived through: `on_lost` runs on the thread that met it, and every later
// request on `d` fails at once instead of the process ending. Another connection's loss still
// ends it.
void survive_loss(Display* d, std::function<void()> on_lost);
// Whether `d`, one whose loss is lived through, was lost.
bool lost(Display* d);
void forget(Display* d);
// The first error kept on `d` since the last call.
std::optional<unsigned char> take(Display* d);

}  // namespace jvr_platform::x11::errors
