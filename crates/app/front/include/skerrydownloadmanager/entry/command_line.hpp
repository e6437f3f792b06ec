#pragma once

#include <optional>
#include <span>
#include <string>

namespace skerrydownloadmanager::entry {

// What every role of the process needs before anything else runs: the engine's source-address
// chooser and the path-length rule.
void set_up_process();

// Runs the command-line mode when the arguments (the program path first) choose it and gives its
// exit status; none when they choose another role.
std::optional<int> command_line(std::span<const std::string> args);

}  // namespace skerrydownloadmanager::entry
