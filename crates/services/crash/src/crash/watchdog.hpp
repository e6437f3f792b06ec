#pragma once
// The freeze watchdog's thread and the counters it reads, and what crash.cpp lends it.

#include <cstdint>
#include <functional>

#include "jvr_crash/protocol/notes.hpp"
#include "watch.hpp"

namespace skerrydownloadmanager::crash {

// The window thread's CPU time and the process's page faults; failed for thread 0 or a
// thread that can't be read.
Usage usage(std::uint32_t thread_id);
// Starts the "freeze watchdog" thread, which lives as long as the process; `frozen` tells the
// monitor of a freeze and has it dumped.
void start_watchdog(std::uint32_t ui_thread,
                    std::function<void(const jvr_crash::protocol::Freeze&)> frozen);
// Tells the monitor the frozen window answers again (crash.cpp).
void answers_again();
void log_lines(const std::vector<Line>& lines);

}  // namespace skerrydownloadmanager::crash
