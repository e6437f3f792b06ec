#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>

namespace jvr_cli {
class TorrentCommands;
}

namespace skerrydownloadmanager::entry {

// What every role of the process needs before anything else runs: the engine's source-address
// chooser and the path-length rule.
void set_up_process();

// Runs the command-line mode when the arguments (the program path first) choose it and gives its
// exit status; none when they choose another role, or a torrent subcommand that this process
// has no torrent commands for.
std::optional<int> command_line(std::span<const std::string> args,
                                std::shared_ptr<const jvr_cli::TorrentCommands> torrents = nullptr);

}  // namespace skerrydownloadmanager::entry
