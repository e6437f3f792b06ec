/*
 * Installs and removes the platform's crash hook for the program.
 */
#include "skerrydownloadmanager/win32/crash_handler.hpp"

#include "jvr_crash/logs/logs.hpp"
#include "jvr_platform/crash_hook.hpp"

namespace skerrydownloadmanager::win32 {

bool attach_crash_handler(int monitor_fd) {
  auto installed = jvr_platform::crash::install(monitor_fd);
  // The reason for a failure goes to the log; the caller learns only that it failed, from the
  // false returned.
  if (!installed)
    jvr_crash::logs::logger("skerrydownloadmanager::win32")
        .warn("crash handler not attached: {}", installed.error());
  return installed.has_value();
}

void detach_crash_handler() {
  jvr_platform::crash::uninstall();
}

}  // namespace skerrydownloadmanager::win32
