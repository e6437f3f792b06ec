#pragma once
// The process-wide state of the running drawing way: the try counter, the first-frame clock
// and flag, the way that draws, and the per-frame hooks and watchdogs built on them.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "skerrydownloadmanager/renderer/choice.hpp"

namespace tk {
class Context;
}

namespace skerrydownloadmanager::renderer {

// Advances the try counter; the new value is the try's number.
std::uint64_t next_try();
std::uint64_t current_try();

// The first-frame clock: running from now with nothing counted, or off.
void start_clock();
void stop_clock();
// Bracket the program's own work; both do nothing once the first frame is drawn.
void own_work_begin();
void own_work_end();
std::optional<std::chrono::steady_clock::duration> clock_counted();

bool first_frame_drawn();

// Set when the first window starts; only the first value sticks.
void set_running(Api api);
std::optional<Api> running();
void set_software_adapter(bool software);
bool software_adapter();

// Milliseconds since the program's start; 0 when the start was not noted.
std::int64_t since_start();

// A test hook's switch: on only in the off-screen test mode and when the value is exactly "1".
bool testing(const char* variable);

// Called first and last in each frame of the main window.
void frame_begin(tk::Context& ctx);
void frame_done(tk::Context& ctx);

// The thread that restarts the program when a watched way shows no first frame in time.
void watch_first_frame(Marked way, std::uint64_t try_number);

// A lost graphics context: records a second loss within 10 minutes, then starts again.
[[noreturn]] void device_lost(std::string_view reason);

}  // namespace skerrydownloadmanager::renderer
