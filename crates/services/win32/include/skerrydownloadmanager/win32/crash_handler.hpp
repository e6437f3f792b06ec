#pragma once

#include <memory>

#include "jvr_crash/client/reporter.hpp"

namespace skerrydownloadmanager::win32 {

// Installs the crash hook over the crash monitor's connection, whose reporter it keeps for the
// life of the process; only called once a crash monitor is connected. A failure (among others a
// hook already attached) is logged as "crash handler not attached: " and the error; the program
// runs on without the hook.
bool attach_crash_handler(std::shared_ptr<const jvr_crash::client::Reporter> reporter);
// Points the attached hook at another monitor's connection, whose reporter it then keeps; false
// without a hook attached.
bool move_crash_handler(std::shared_ptr<const jvr_crash::client::Reporter> reporter);
// Has the attached hook ask for a dump of the process now; nothing without one.
void dump_now();

}  // namespace skerrydownloadmanager::win32
