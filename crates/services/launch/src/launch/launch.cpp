#include "skerrydownloadmanager/launch/launch.hpp"

#include <mutex>
#include <system_error>
#include <thread>

#include "jvr_crash/logs/logs.hpp"
#include "jvr_platform/process.hpp"
#include "jvr_platform/thread_name.hpp"
#include "skerrydownloadmanager/root/offscreen.hpp"

namespace skerrydownloadmanager::launch {
namespace {

spdlog::logger& log() {
  return jvr_crash::logs::logger("skerrydownloadmanager::launch");
}

std::mutex opener_lock;
std::string opener = "xdg-open";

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
  try {
    std::thread([program = current_opener(), target = std::move(target)] {
      jvr_platform::set_current_thread_name("launch");
      // A separate argument, never a shell line: the target cannot become a command.
      (void)jvr_platform::start_detached({program, target});
    }).detach();
  } catch (const std::system_error&) {
    // Nothing opens; the user can try again.
  }
}

void open_page(std::string address) {
  if (offscreen()) {
    log().info("open in the browser (off-screen, not opened): {}", address);
    return;
  }
  open(std::move(address));
}

namespace detail {

void log_no_thread(const std::system_error& error) {
  log().warn("asked: no thread to ask on: {}", error.what());
}

}  // namespace detail

void spawn(const std::string& name, std::function<void()> work) {
  try {
    std::thread([name, work = std::move(work)] {
      jvr_platform::set_current_thread_name(name);
      work();
    }).detach();
  } catch (const std::system_error& e) {
    jvr_crash::logs::logger("skerrydownloadmanager::launch")
        .warn("{}: no thread to run it on: {}", name, e.what());
  }
}

}  // namespace skerrydownloadmanager::launch
