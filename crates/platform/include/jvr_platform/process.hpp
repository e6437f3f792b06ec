#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "kiln_os/process_id.hpp"

namespace jvr_platform {

// The running program file; none when the system cannot tell.
std::optional<std::filesystem::path> current_exe();

using kiln_os::process_id;

// Whether the process runs with administrator rights (root here); decided once per process.
bool elevated();

// Starts the program (found on PATH when its name has no "/") with these arguments, in a
// session of its own and with its output going nowhere, and returns without waiting for it:
// it is nobody's child here, so it never has to be reaped. False when the program is not found
// or no process could be made.
bool start_detached(const std::vector<std::string>& argv);

}  // namespace jvr_platform
