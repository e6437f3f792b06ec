/*
 * Routes the abstract TorrentCommands calls to the coroutines that do the work. Each override
 * moves its command on and hands back the awaitable, which runs nothing until the caller awaits
 * it. The object holds no state, so separate calls share nothing through it.
 */
#include "jvr_cli/torrents/commands.hpp"

namespace jvr_cli {
namespace {

class Commands final : public TorrentCommands {
 public:
  asio::awaitable<std::expected<void, Failure>> create(Cmd::TorrentCreate command,
                                                       bool json) const override {
    return torrent_create(std::move(command), json);
  }
  asio::awaitable<std::expected<void, Failure>> info(Cmd::TorrentInfo command,
                                                     bool json) const override {
    return torrent_info(std::move(command), json);
  }
  asio::awaitable<std::expected<void, Failure>> get(Cmd::TorrentGet command,
                                                    bool json) const override {
    return torrent_get(std::move(command), json);
  }
};

}  // namespace

std::shared_ptr<const TorrentCommands> torrent_commands() {
  return std::make_shared<Commands>();
}

}  // namespace jvr_cli
