#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "kiln_tasks/fault.hpp"

namespace jvr_platform {

enum class LogLevel : std::uint8_t { Info, Warning };

// Where the desktop services write their log lines; the program passes its logger. Called on
// the services' own threads.
using Log = std::function<void(LogLevel, std::string_view)>;

// The log a service retrying on a timer is given: a warning equal to the one it passed last is
// dropped, so a lasting trouble is told once and again when its text changes; an info line
// (the trouble gone) lets the next warning through. Safe from any thread.
Log without_repeats(Log log);

// The fault handler of a service's thread: the fault told as a warning of the service's log,
// "<place>: <what happened>"; nothing without a log.
std::function<void(const kiln_tasks::Fault&)> told_to(Log log);

// Asks the program's window for a UI pass; safe from any thread.
using UiPass = std::function<void()>;

}  // namespace jvr_platform
