/*
 * Passes targets to the desktop's opener program and runs other work on detached threads, with
 * failures going to the crash log. `open_page` ends in `open` unless the off-screen mode stops it
 * at a log line. The opener's name is shared state behind a mutex.
 */
#include "skerrydownloadmanager/launch/launch.hpp"

#include <mutex>

#include "jvr_crash/logs/logs.hpp"
#include "jvr_platform/process.hpp"
#include "skerrydownloadmanager/root/offscreen.hpp"

namespace skerrydownloadmanager::launch {
namespace {

spdlog::logger& log() {
  return jvr_crash::logs::logger("skerrydownloadmanager::launch");
}

std::mutex opener_lock;
std::string opener = "xdg-open";

// Returns a copy, so the string is not read after the lock is released. `open` calls it on the
// caller's thread, so a later `set_opener` does not change a launch already under way.
std::string current_opener() {
  std::lock_guard lock(opener_lock);
  return opener;
}

}  // namespace

void set_opener(std::string program) {
  std::lock_guard lock(opener_lock);
  opener = std::move(program);
}

void open(std::string target) {
  // When it fails nothing opens; the user can try again.
  kiln_tasks::start_detached("launch", jvr_crash::logs::log_fault,
                             [program = current_opener(), target = std::move(target)] {
                               // A separate argument, never a shell line: the target cannot
                               // become a command.
                               (void)jvr_platform::start_detached({program, target});
                             });
}

void open_page(std::string address) {
  if (offscreen()) {
    log().info("open in the browser (off-screen, not opened): {}", address);
    return;
  }
  open(std::move(address));
}

void spawn(kiln_tasks::Place place, std::function<void()> work) {
  kiln_tasks::start_detached(place, jvr_crash::logs::log_fault, std::move(work));
}

}  // namespace skerrydownloadmanager::launch
