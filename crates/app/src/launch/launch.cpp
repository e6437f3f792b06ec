/*
 * Runs slow or blocking work on detached threads so that the caller does not wait: opening a
 * target with xdg-open, or any function under a thread name.
 */
#include "skerrydownloadmanager/launch/launch.hpp"

#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <system_error>
#include <thread>

#include "jvr_crash/logs/logs.hpp"
#include "jvr_platform/thread_name.hpp"

extern char** environ;

namespace skerrydownloadmanager::launch {

void open(std::string target) {
  std::thread([target = std::move(target)] {
    pthread_setname_np(pthread_self(), "launch");
    // A separate argument, never a shell line: the target cannot become a command.
    const char* argv[] = {"xdg-open", target.c_str(), nullptr};
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The child gets a session of its own, so a Ctrl+C in the program's terminal does not reach
    // it.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, &attr, const_cast<char* const*>(argv), environ) ==
        0) {
      int status = 0;
      // Collects the child's exit so it does not stay a zombie; only this thread waits.
      waitpid(pid, &status, 0);
    }
    posix_spawnattr_destroy(&attr);
  }).detach();
}

void spawn(const std::string& name, std::function<void()> work) {
  // std::thread throws when no thread can be made; the work is then logged and not run.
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
