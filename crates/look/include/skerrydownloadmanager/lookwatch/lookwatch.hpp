#pragma once
// The two watcher threads that follow the system look ("system look") and the theme files
// ("theme files") while the program runs. They publish snapshots and ask the registered
// window for a frame; they never touch a window.

#include <chrono>
#include <cstdint>
#include <optional>

#include "jvr_platform/system_look.hpp"
#include "jvr_toolkit/context.hpp"
#include "skerrydownloadmanager/theme/lookwatch.hpp"

namespace skerrydownloadmanager::lookwatch {

inline constexpr std::chrono::milliseconds kRound{2000};
inline constexpr std::chrono::milliseconds kFirstWait{500};

// The look from the platform's values: dark only for a read light-mode value of 0, the
// accent and its shades from a palette of at least 28 bytes (or from an accent alone),
// high contrast with its six colours.
SystemLook look_of(const jvr_platform::LookValues& values);

// Starts the system-look watcher when it is not running and gives its latest reading; the
// first call waits up to 0.5 s for one. The context logs a watcher that cannot start.
SystemLook system(const tk::Context& context);

// Starts the theme-files watcher when it is not running; a copy of its latest snapshot.
std::optional<ThemeFiles> theme_files(const tk::Context& context);
// The theme-files snapshot's generation; 0 before the watcher runs.
std::uint64_t theme_files_generation();

// The context both watchers ask for a frame after they publish.
void window(const tk::Context& context);

// The two watchers' generations added up; 0 for a watcher not started.
std::uint64_t generations();

}  // namespace skerrydownloadmanager::lookwatch
