#pragma once
// The torrent subcommands, which run over the BitTorrent engine: the window program brings
// them, and the program's front, which maps the engine's libraries only, hands them on to it.
// Include only in asynchronous code: this header brings Asio with it.

#include <expected>

#include <asio/awaitable.hpp>

#include "jvr_cli/cli/cli.hpp"
#include "jvr_cli/failure/failure.hpp"

namespace jvr_cli {

class TorrentCommands {
 public:
  virtual ~TorrentCommands() = default;
  virtual asio::awaitable<std::expected<void, Failure>> create(Cmd::TorrentCreate command,
                                                               bool json) const = 0;
  virtual asio::awaitable<std::expected<void, Failure>> info(Cmd::TorrentInfo command,
                                                             bool json) const = 0;
  virtual asio::awaitable<std::expected<void, Failure>> get(Cmd::TorrentGet command,
                                                            bool json) const = 0;
};

}  // namespace jvr_cli
