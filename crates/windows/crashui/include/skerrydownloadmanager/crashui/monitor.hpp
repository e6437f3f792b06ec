#pragma once
// The crash monitor process: the second copy of the program that watches the windowed one.

#include <cstdint>
#include <expected>
#include <string>

#include "jvr_crash/monitor/args.hpp"

namespace skerrydownloadmanager::crashui {

// Runs the monitor for `args.parent` until its fate is settled: a clean exit, an exit report or
// a dump's report.
std::expected<void, std::string> monitor_main(const jvr_crash::MonitorArgs& args);

// Whether the process runs.
bool alive(std::uint32_t pid);

}  // namespace skerrydownloadmanager::crashui
