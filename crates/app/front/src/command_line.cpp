#include "skerrydownloadmanager/entry/command_line.hpp"

#include "jvr_cli/launch/launch.hpp"
#include "jvr_cli/run/main_with.hpp"
#include "jvr_engine/naming/limits.hpp"
#include "jvr_engine/net/source.hpp"
#include "skerrydownloadmanager/win32/cli_console.hpp"

namespace skerrydownloadmanager::entry {

void set_up_process() {
  jvr_engine::net::SOURCE.set(jvr_engine::net::system_source);
  // Linux has no short path limit to opt out of.
  jvr_engine::naming::set_long_paths(true);
}

std::optional<int> command_line(std::span<const std::string> args) {
  auto launch = jvr_cli::launched(args);
  if (!launch) return std::nullopt;
  win32::cli_console(launch->launcher);
  // No debrid accounts in this build yet: downloads go to their addresses directly.
  return jvr_cli::main_with(launch->args, nullptr);
}

}  // namespace skerrydownloadmanager::entry
