#pragma once
// The windowed program's side of crash reporting: its crash monitor, the notes it sends it, the
// panic hooks and the clean exit. Without a monitor (headless, the command line, a monitor that
// did not start) every call but the logging does nothing.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "jvr_crash/protocol/notes.hpp"

namespace skerrydownloadmanager::crash {

// Who this program is, from the loaded settings' language (none: "system") and dark switch.
jvr_crash::protocol::Session session(const std::optional<std::string>& language, bool dark);

// The start-up's own panic hook: "crash.log" in the data folder with the panic and its stack,
// then the hook before it. Installed before `start`.
void hook_startup_panics(const std::filesystem::path& data);

// Starts and connects the monitor, sends the session, attaches the crash hook and wraps the
// panic hook in force. Failures are logged.
void start(const std::filesystem::path& data, jvr_crash::protocol::Session session);

// The drawing way once it started: the session is sent again with it.
void renderer(std::string description);
// Each frame's picture of the program; the monitor hears only of changes.
void state(std::uint64_t downloads, std::uint64_t running, std::uint64_t queues, float scale);
// Installs the hook that tells the monitor of the first panic and has it dumped.
void hook_panics();
// A dump of the process as it is now, when the crash hook is attached; the program goes on.
void dump_now();
// Tells the monitor the program ends by itself, then flushes the log.
void clean_exit();
// The crash tests: "panic", "crash" (a real fault), "abort" (an end no handler sees), "spin"
// and "freeze"; only with JVR_CRASH_TEST=1, each logged first.
void test(std::string_view what);
// Busy on the window thread for 12 seconds: a freeze that ends.
void crash_test_spin();
// Blocks the window thread for good.
[[noreturn]] void crash_test_freeze();

// Where the window thread is in its frame, for the freeze watchdog's reports.
enum class Step : std::uint8_t {
  frame_start,
  commands,
  network_settings,
  screen_reader,
  adapter_watch,
  limits,
  progress,
  remote_torrents,
  update_check,
  clipboard,
  tray_icon,
  taskbar,
  crash_record,
  torrents,
  theme,
  title_bar,
  main_window,
  dialogs,
};
std::string_view label(Step step);

// Milliseconds of the monotonic clock since the process's first reading.
std::uint64_t now_ms();
// Unix milliseconds of the wall clock.
std::uint64_t wall_ms();

// The two halves of a frame, each marked at its very start and end.
void logic_begin();
void logic_end();
void frame_begin();
// Also logs the windows that opened and closed since the last UI pass.
void frame_end();
void step(Step step);
// The window `name` is drawn in this UI pass; each window and dialog calls it when shown.
void window(std::string_view name);

}  // namespace skerrydownloadmanager::crash
