#include "skerrydownloadmanager/entry/entry.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "jvr_cli/launch/launch.hpp"
#include "jvr_cli/output/emit.hpp"
#include "jvr_cli/run/main_with.hpp"
#include "jvr_engine/naming/limits.hpp"
#include "jvr_engine/net/source.hpp"
#include "skerrydownloadmanager/win32/cli_console.hpp"

namespace skerrydownloadmanager {
namespace {

// A program file of these names is the command line itself, with no launcher to watch.
bool named_as_command_line(const std::vector<std::string>& args) {
  if (args.empty()) return false;
  const std::string name = std::filesystem::path(args.front()).filename().string();
  return name == "skerrydownloadmanager-cli" || name == "jvr-cli";
}

}  // namespace

int main(std::span<char* const> argv) {
  jvr_engine::net::SOURCE.set(jvr_engine::net::system_source);
  // Linux has no short path limit to opt out of.
  jvr_engine::naming::set_long_paths(true);

  const std::vector<std::string> args(argv.begin(), argv.end());
  std::optional<jvr_cli::Launch> launch = jvr_cli::launched(args);
  if (!launch && named_as_command_line(args)) {
    launch = jvr_cli::Launch{std::nullopt, std::vector<std::string>(args.begin() + 1, args.end())};
  }
  if (launch) {
    win32::cli_console(launch->launcher);
    // No debrid accounts in this build yet: downloads go to their addresses directly.
    return jvr_cli::main_with(launch->args, nullptr);
  }

  jvr_cli::print_err(
      "Error: this build has no window yet; run downloads with skerrydownloadmanager-cli\n");
  return 1;
}

}  // namespace skerrydownloadmanager
