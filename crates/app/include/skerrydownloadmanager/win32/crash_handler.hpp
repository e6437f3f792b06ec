#pragma once

namespace skerrydownloadmanager::win32 {

// Installs the crash hook over the crash monitor's connection, which stays open while the
// hook is installed; only called once a crash monitor is connected. A failure is logged as
// "crash handler not attached: " and the error; the program runs on without the hook.
bool attach_crash_handler(int monitor_fd);
// Before the connection closes.
void detach_crash_handler();

}  // namespace skerrydownloadmanager::win32
