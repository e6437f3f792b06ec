#pragma once
// Runs a program to its end and hands back what it wrote.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace jvr_tools {

// Standard output of the program when it ran and exited with 0 within `limit`; none when it
// could not start, failed or took longer (it is then killed). Standard input is closed.
std::optional<std::string> run_for_output(const std::filesystem::path& program,
                                          const std::vector<std::string>& args,
                                          std::chrono::milliseconds limit);

}  // namespace jvr_tools
