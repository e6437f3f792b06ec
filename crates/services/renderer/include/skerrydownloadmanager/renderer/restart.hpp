#pragma once
// Starting the program again when its drawing way failed, after the list was saved.

#include <chrono>
#include <functional>
#include <string_view>

namespace skerrydownloadmanager::renderer {

inline constexpr std::chrono::seconds kFinalSaveLimit{15};

// The main window's final save, run before a restart from the UI thread; the window sets it
// once the controller exists and clears it before the controller goes.
void set_final_save(std::function<void()> save);

// Logs the reason, starts a new copy with "/updated" and without JVR_RENDERER, and ends this
// process. From the UI thread the final save runs first, for at most kFinalSaveLimit.
[[noreturn]] void start_again(std::string_view reason);

// What start_again does in order, with the parts it needs handed in.
struct RestartSteps {
  std::function<void()> final_save;  // empty: none to run
  std::function<bool()> spawn;       // false: the new copy did not start
  std::function<void()> end;
};
// Runs the final save on a thread of its own and goes on when it is done or after `limit`,
// so a save that hangs cannot keep the program from starting again.
void restart_with(const RestartSteps& steps, std::chrono::milliseconds limit);

}  // namespace skerrydownloadmanager::renderer
