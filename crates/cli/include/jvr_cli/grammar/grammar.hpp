#pragma once
// The command line's grammar: the root command "skerrydownloadmanager-cli", its global --json
// switch and the subcommands, read into a Cli.

#include <expected>
#include <span>
#include <string>

#include "jvr_cli/cli/cli.hpp"

namespace jvr_cli {

// What the parser does instead of giving a command to run: prints the text and ends the
// process with the status (0 for help and version, 2 for a usage error).
struct ParseExit {
  int status = 2;
  std::string text;
  bool to_stderr = true;

  bool operator==(const ParseExit&) const = default;
};

// The user's arguments, without a program name.
std::expected<Cli, ParseExit> parse(std::span<const std::string> args);

// A command that downloads in this process (get, resume).
bool download_command(const Cmd& command);
// A torrent subcommand, which runs over the BitTorrent engine.
bool torrent_command(const Cmd& command);
// The helper-program subcommands, which the window program brings.
bool helper_command(const Cmd& command);

inline constexpr const char* kProgramName = "skerrydownloadmanager-cli";
inline constexpr const char* kVersion = "1.0.10";

}  // namespace jvr_cli
