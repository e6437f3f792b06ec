#pragma once
// Include only in asynchronous code: this header brings Asio with it.

#include <expected>
#include <memory>

#include <asio/awaitable.hpp>

#include "jvr_cli/accounts/accounts.hpp"
#include "jvr_cli/cli/cli.hpp"
#include "jvr_cli/failure/failure.hpp"
#include "jvr_cli/run/helper_commands.hpp"
#include "jvr_cli/run/torrent_commands.hpp"

namespace jvr_cli {

// Runs the subcommand; without accounts no account is asked, and without torrent or helper
// commands such a subcommand fails.
asio::awaitable<std::expected<void, Failure>> run(
    Cli cli, std::shared_ptr<const Accounts> accounts,
    std::shared_ptr<const TorrentCommands> torrents = nullptr,
    std::shared_ptr<const HelperCommands> helpers = nullptr);

}  // namespace jvr_cli
