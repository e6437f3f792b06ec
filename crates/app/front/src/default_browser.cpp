/*
 * Finds the browser the desktop opens web links with and settles it as the engine's automatic
 * agent, on a detached thread. start() makes a shared state and launches run(), which calls
 * probe(), publishes the result and then marks the state done; a fault marks it gone instead.
 * Signal::wait() sleeps on that same state and tells the two ends apart. probe() goes from URL
 * scheme to desktop id, entry, command words and program path, and found_for() turns the path and
 * the id into a family.
 */
#include <chrono>

#include "jvr_crash/logs/fault.hpp"
#include "jvr_crash/logs/logs.hpp"
#include "jvr_engine/agent/automatic.hpp"
#include "jvr_platform/desktop_entry.hpp"
#include "kiln_tasks/thread.hpp"
#include "kiln_text/ascii.hpp"
#include "skerrydownloadmanager/defaultbrowser/probe.hpp"

namespace skerrydownloadmanager::defaultbrowser {
namespace {

namespace fs = std::filesystem;
namespace desktop = jvr_platform::desktop;
namespace agent = jvr_engine::agent;

std::string label_of(const std::optional<agent::Found>& found) {
  const auto shown = agent::label(found);
  if (!shown) return "none JVR knows";
  // The desktop tells no program versions.
  return *shown + " " + found->version.value_or("?");
}

void run(const std::shared_ptr<Signal::State>& state) {
  const auto started = std::chrono::steady_clock::now();
  const auto found = probe();
  // Set before `done`, so a caller that gets true from wait() already finds the agent in place.
  agent::set_automatic(found);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - started);
  jvr_crash::logs::logger("skerrydownloadmanager::app")
      .info("default browser: {} ({} ms); links added by hand go as {}", label_of(found),
            took.count(), agent::automatic());
  {
    // The flag changes under the lock so that a waiter between its check and its sleep cannot miss
    // the notification.
    std::lock_guard lock(state->lock);
    state->done = true;
  }
  state->changed.notify_all();
}

}  // namespace

bool Signal::wait(std::chrono::milliseconds limit) const {
  std::unique_lock lock(state_->lock);
  // Either flag ends the sleep, but only `done` counts as success: a fault gives false at once, a
  // timeout gives false after `limit`.
  return state_->changed.wait_for(lock, limit, [&] { return state_->done || state_->gone; }) &&
         state_->done;
}

Signal start() {
  // The thread's function and the fault handler each hold a share, so the state outlives a Signal
  // that the caller drops.
  auto state = std::make_shared<Signal::State>();
  // A probe that throws, or gets no thread, found no browser, and says so at once.
  auto gone = [state](const kiln_tasks::Fault& fault) {
    jvr_crash::logs::log_fault(fault);
    agent::set_automatic(std::nullopt);
    {
      std::lock_guard lock(state->lock);
      state->gone = true;
    }
    state->changed.notify_all();
  };
  kiln_tasks::start_detached("default-browser", std::move(gone), [state] { run(state); });
  return Signal(state);
}

std::optional<agent::Found> found_for(const fs::path& program, std::string_view desktop_id) {
  std::string name = program.stem().string();
  // A program called "launcher" says nothing of its family, so its folder's name is used:
  // "/opt/example/launcher" gives "example". Without a folder the answer is none.
  if (kiln_text::same_ascii(name, "launcher")) {
    if (!program.has_parent_path() || program.parent_path().filename().empty()) return std::nullopt;
    name = program.parent_path().filename().string();
  }
  auto family = agent::named(name);
  // The desktop id is the fallback for a program whose own name matches no family, such as a
  // wrapper script.
  if (!family) family = agent::named(desktop_id);
  if (!family) return std::nullopt;
  return agent::Found{*family, std::nullopt};
}

std::optional<agent::Found> probe() {
  // Web links as the browser's own settings page sets them: https, and http for older desktops.
  auto found = desktop::default_application("x-scheme-handler/https");
  if (!found) found = desktop::default_application("x-scheme-handler/http");
  if (!found) return std::nullopt;
  const std::string& id = *found;
  const auto file = desktop::find_application(id);
  if (!file) return std::nullopt;
  const auto entry = desktop::read_entry(*file);
  if (!entry) return std::nullopt;
  const auto words = desktop::exec_words(entry->exec);
  if (words.empty()) return std::nullopt;
  // Only named, never run: a program missing from PATH still tells its family.
  const fs::path program = desktop::on_path(words.front()).value_or(fs::path(words.front()));
  return found_for(program, id);
}

}  // namespace skerrydownloadmanager::defaultbrowser
