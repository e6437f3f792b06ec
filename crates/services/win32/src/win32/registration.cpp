/*
 * Passes the program's desktop registrations on to the platform's autostart and handler functions,
 * adding the program path and entry name they need. The path is worked out anew on each call from
 * the running executable, so entries name the front program even when the window program asks.
 */
#include "skerrydownloadmanager/win32/registration.hpp"

#include "jvr_crash/logs/logs.hpp"
#include "jvr_platform/autostart.hpp"
#include "jvr_platform/data_dir.hpp"
#include "jvr_platform/handlers.hpp"
#include "jvr_platform/process.hpp"
#include "skerrydownloadmanager/root/offscreen.hpp"

namespace skerrydownloadmanager::win32 {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kFront = "skerrydownloadmanager";
constexpr std::string_view kWindowProgram = "skerrydownloadmanager-window";

// Lets the calls below go ahead when the running program cannot be told; the platform functions
// then receive an empty path.
fs::path program_or_empty() {
  return program_path().value_or(fs::path());
}

}  // namespace

std::optional<fs::path> program_path() {
  auto exe = jvr_platform::current_exe();
  if (!exe) return std::nullopt;
  // The window program is started by the front, which is what the desktop should run.
  if (exe->filename() == kWindowProgram) return exe->parent_path() / kFront;
  return exe;
}

// Compares the raw executable name, not program_path(), which has already replaced it with the
// front's. An unknown executable counts as false.
bool is_the_program() {
  const auto exe = jvr_platform::current_exe();
  return exe && exe->filename() == kWindowProgram;
}

std::optional<std::string> run_value() {
  return jvr_platform::autostart::run_value(offscreen());
}

bool run_at_startup() {
  return jvr_platform::autostart::run_at_startup(run_value());
}

void set_run_at_startup(bool on) {
  jvr_platform::autostart::set_run_at_startup(run_value(), on, program_or_empty());
}

void update_run_at_startup() {
  // A portable copy leaves the startup entry alone, so nothing is written or logged.
  if (jvr_platform::portable_dir()) return;
  if (jvr_platform::autostart::update_run_at_startup(run_value(), program_or_empty())) {
    jvr_crash::logs::logger("skerrydownloadmanager::app")
        .info("startup entry written again, to start in the notification area");
  }
}

void set_torrent_handlers(bool on) {
  jvr_platform::handlers::set_torrent_handlers(on, program_or_empty());
}

void renew_torrent_handlers() {
  jvr_platform::handlers::renew_torrent_handlers(program_or_empty());
}

bool opens_torrent_files() {
  return jvr_platform::handlers::opens_torrent_files(program_or_empty());
}

std::vector<std::string> torrent_defaults_elsewhere() {
  return jvr_platform::handlers::torrent_defaults_elsewhere(program_or_empty());
}

bool registered_for_everyone() {
  return jvr_platform::handlers::registered_for_everyone(program_or_empty());
}

}  // namespace skerrydownloadmanager::win32
