/*
 * Connects the platform's crash hook to a crash monitor through the reporter's descriptor. A
 * single shared slot holds the current reporter, and a filled slot is what marks the hook as
 * attached, so attaching has to succeed before moving can.
 */
#include "skerrydownloadmanager/win32/crash_handler.hpp"

#include <mutex>

#include "jvr_crash/logs/logs.hpp"
#include "jvr_platform/crash_hook.hpp"

namespace skerrydownloadmanager::win32 {
namespace {

// The one attached hook's connection: a crash may come at any moment after the attach.
struct Attached {
  std::mutex mutex;
  std::shared_ptr<const jvr_crash::client::Reporter> reporter;
};
Attached& attached() {
  static Attached a;
  return a;
}

}  // namespace

bool attach_crash_handler(std::shared_ptr<const jvr_crash::client::Reporter> reporter) {
  // The lock covers both the hook and the slot, so that a concurrent move cannot leave them on
  // different reporters.
  const std::lock_guard lock(attached().mutex);
  auto installed = jvr_platform::crash::install(reporter->fd());
  if (!installed) {
    jvr_crash::logs::logger("skerrydownloadmanager::win32")
        .warn("crash handler not attached: {}", installed.error());
    return false;
  }
  attached().reporter = std::move(reporter);
  return true;
}

bool move_crash_handler(std::shared_ptr<const jvr_crash::client::Reporter> reporter) {
  const std::lock_guard lock(attached().mutex);
  if (!attached().reporter) return false;
  // The hook gets the new descriptor before the old reporter is released, so it is not left on a
  // connection whose owner is gone.
  jvr_platform::crash::retarget(reporter->fd());
  attached().reporter = std::move(reporter);
  return true;
}

void dump_now() {
  jvr_platform::crash::dump_now();
}

}  // namespace skerrydownloadmanager::win32
