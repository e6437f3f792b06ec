#include <spawn.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "jvr_crash/logs/fault.hpp"
#include "jvr_crash/logs/logs.hpp"
#include "jvr_platform/process.hpp"
#include "kiln_tasks/thread.hpp"
#include "log.hpp"
#include "skerrydownloadmanager/crash/crash.hpp"
#include "skerrydownloadmanager/renderer/restart.hpp"
#include "skerrydownloadmanager/win32/system.hpp"

extern char** environ;

namespace skerrydownloadmanager::renderer {
namespace {

using namespace std::chrono_literals;

constexpr auto kLogFlush = 2s;

struct FinalSave {
  std::mutex lock;
  std::function<void()> save;
  std::thread::id ui_thread;
};

FinalSave& final_save_slot() {
  static FinalSave* slot = new FinalSave;
  return *slot;
}

// The program again, with "/updated" and the environment less JVR_RENDERER, so that the new
// start reads the markers afresh and the override does not force the same way once more.
bool spawn_again() {
  const char* exe = "/proc/self/exe";
  const auto path = jvr_platform::current_exe();
  const std::string arg0 = path ? path->string() : std::string(exe);
  std::vector<char*> env;
  for (char** e = environ; e && *e; ++e)
    if (std::strncmp(*e, "JVR_RENDERER=", 13) != 0) env.push_back(*e);
  env.push_back(nullptr);
  std::string updated = "/updated";
  std::string first = arg0;
  char* argv[] = {first.data(), updated.data(), nullptr};
  pid_t pid = 0;
  return ::posix_spawn(&pid, exe, nullptr, nullptr, argv, env.data()) == 0;
}

}  // namespace

void set_final_save(std::function<void()> save) {
  FinalSave& slot = final_save_slot();
  std::lock_guard lock(slot.lock);
  slot.save = std::move(save);
  slot.ui_thread = std::this_thread::get_id();
}

void restart_with(const RestartSteps& steps, std::chrono::milliseconds limit) {
  if (steps.final_save) {
    struct Done {
      std::mutex lock;
      std::condition_variable changed;
      bool done = false;
    };
    auto done = std::make_shared<Done>();
    const auto ended = [done] {
      std::lock_guard lock(done->lock);
      done->done = true;
      done->changed.notify_all();
    };
    // A save that throws has ended too: the restart goes on without waiting for it.
    auto failed = [ended](const kiln_tasks::Fault& fault) {
      jvr_crash::logs::log_fault(fault);
      ended();
    };
    if (kiln_tasks::start_detached("final save", std::move(failed),
                                   [save = steps.final_save, ended] {
                                     save();
                                     ended();
                                   })) {
      std::unique_lock lock(done->lock);
      if (!done->changed.wait_for(lock, limit, [&] { return done->done; }))
        log().warn("the list wasn't saved within {} s; starting again without it",
                   std::chrono::duration_cast<std::chrono::seconds>(limit).count());
    } else {
      // No thread for it: save here, unbounded, rather than lose the list.
      steps.final_save();
    }
  }
  if (!steps.spawn()) log().error("JVR couldn't start again");
  steps.end();
}

void start_again(std::string_view reason) {
  log().warn("{}: starting JVR again", reason);
  // The monitor of this process must not take the restart for a crash.
  crash::clean_exit();
  RestartSteps steps;
  {
    FinalSave& slot = final_save_slot();
    std::lock_guard lock(slot.lock);
    // From another thread the UI thread may be inside the controller; no save then.
    if (slot.save && slot.ui_thread == std::this_thread::get_id()) steps.final_save = slot.save;
  }
  steps.spawn = spawn_again;
  steps.end = [] {
    jvr_crash::logs::flush(kLogFlush);
    win32::end_process(jvr_platform::process_id());
  };
  restart_with(steps, kFinalSaveLimit);
  std::_Exit(1);
}

}  // namespace skerrydownloadmanager::renderer
