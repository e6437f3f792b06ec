#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>

namespace jvr_cli {
class TorrentCommands;
class HelperCommands;
}  // namespace jvr_cli

namespace skerrydownloadmanager::entry {

// What every role of the process needs before anything else runs: the engine's source-address
// chooser and the path-length rule.
void set_up_process();

// Runs the command-line mode when the arguments (the program path first) choose it and gives its
// exit status; none when they choose another role, or a torrent or helper subcommand that this
// process has no commands for.
std::optional<int> command_line(std::span<const std::string> args,
                                std::shared_ptr<const jvr_cli::TorrentCommands> torrents = nullptr,
                                std::shared_ptr<const jvr_cli::HelperCommands> helpers = nullptr);

}  // namespace skerrydownloadmanager::entry
