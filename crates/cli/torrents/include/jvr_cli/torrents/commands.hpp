#pragma once
// The three torrent subcommands over a private session, as the window program runs them.
// Include only in asynchronous code: this header brings Asio with it.

#include <expected>
#include <memory>

#include <asio/awaitable.hpp>

#include "jvr_cli/cli/cli.hpp"
#include "jvr_cli/failure/failure.hpp"
#include "jvr_cli/run/torrent_commands.hpp"

namespace jvr_cli {

asio::awaitable<std::expected<void, Failure>> torrent_create(Cmd::TorrentCreate command, bool json);
asio::awaitable<std::expected<void, Failure>> torrent_info(Cmd::TorrentInfo command, bool json);
asio::awaitable<std::expected<void, Failure>> torrent_get(Cmd::TorrentGet command, bool json);

// The commands above behind the runner's interface.
std::shared_ptr<const TorrentCommands> torrent_commands();

}  // namespace jvr_cli
