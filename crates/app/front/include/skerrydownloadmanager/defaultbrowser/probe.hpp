#pragma once
// The default-browser probe: which browser opens web links, so that downloads added by hand
// are sent with that browser's User-Agent. It runs once per process on a thread of its own.

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "jvr_engine/agent/agent.hpp"

namespace skerrydownloadmanager::defaultbrowser {

// The probe's completion: the window mode drops it, the others wait on it a while.
class Signal {
 public:
  struct State {
    std::mutex lock;
    std::condition_variable changed;
    bool done = false;
    bool gone = false;  // the probe thread could not be started, or threw
  };
  explicit Signal(std::shared_ptr<State> state) : state_(std::move(state)) {}

  // True once the probe finished within the limit; false at once when it never started.
  bool wait(std::chrono::milliseconds limit) const;

 private:
  std::shared_ptr<State> state_;
};

// Starts the thread "default-browser". When it cannot start, the engine's agent is settled as
// "nothing found" at once and the signal never fires.
Signal start();

// What the probe finds, from the desktop's default for https links (else http), its desktop
// entry and the program it runs; none when no known browser is found.
std::optional<jvr_engine::agent::Found> probe();

// The family from a program path and the desktop id that names it.
std::optional<jvr_engine::agent::Found> found_for(const std::filesystem::path& program,
                                                  std::string_view desktop_id);

}  // namespace skerrydownloadmanager::defaultbrowser
