#pragma once

#include <expected>
#include <memory>
#include <span>
#include <string>

#include "jvr_cli/grammar/grammar.hpp"

namespace jvr_cli {

class Accounts;
class TorrentCommands;
class HelperCommands;

// Parses the user's arguments, runs the command on a runtime of its own and prints its
// failure: 0 on success, 1 on failure, 2 for a usage error (0 for help and version), 130 for a
// command that Ctrl+C ended.
int main_with(std::span<const std::string> args, std::shared_ptr<const Accounts> accounts,
              std::shared_ptr<const TorrentCommands> torrents = nullptr,
              std::shared_ptr<const HelperCommands> helpers = nullptr);

// The same for arguments the caller has parsed already, to look at the command first.
int main_with(std::expected<Cli, ParseExit> parsed, std::shared_ptr<const Accounts> accounts,
              std::shared_ptr<const TorrentCommands> torrents = nullptr,
              std::shared_ptr<const HelperCommands> helpers = nullptr);

}  // namespace jvr_cli
