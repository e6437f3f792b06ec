#pragma once
// The crash monitor's command line: "--crash-monitor <socket> --data <folder> --parent <pid>".

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace jvr_crash {

struct MonitorArgs {
  std::filesystem::path socket;
  std::filesystem::path data;
  std::uint32_t parent = 0;
  bool operator==(const MonitorArgs&) const = default;

  // `args` with the program path first. None unless all three are there and the parent is an
  // unsigned 32-bit decimal number, so that a malformed line starts the ordinary program.
  static std::optional<MonitorArgs> parse(std::span<const std::string> args);
};

}  // namespace jvr_crash
