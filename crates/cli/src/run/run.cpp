/*
 * Carries out one parsed command and yields its result or its Failure. run sets up the StopWatch
 * first and then tries the kinds of command in turn: get, torrents, helper programs, requests to
 * the running app, and resume as what is left. The torrent and helper commands come in as shared
 * pointers that may be null, and then their subcommands fail with a sentence.
 */
#include "jvr_cli/run/run.hpp"

#include <utility>

#include <asio/this_coro.hpp>

#include "jvr_cli/download/get.hpp"
#include "jvr_cli/run/ask.hpp"
#include "jvr_cli/run/stop_watch.hpp"
#include "jvr_ipc/command.hpp"

namespace jvr_cli {
namespace {

// The subcommands that only ask the running app; none when the command runs here.
std::optional<std::expected<void, Failure>> automation(const Cmd& command, bool json) {
  if (command.get_if<Cmd::Status>() != nullptr) {
    jvr_ipc::Command list;
    list.query = "list";
    return ask(list);
  }
  if (const auto* c = command.get_if<Cmd::Pause>()) return act(jvr_ipc::action::pause, c->ids);
  if (const auto* c = command.get_if<Cmd::Start>()) return act(jvr_ipc::action::start, c->ids);
  if (const auto* c = command.get_if<Cmd::Remove>()) return act(jvr_ipc::action::remove, c->ids);
  if (const auto* c = command.get_if<Cmd::Delete>())
    return act(jvr_ipc::action::remove_with_files, c->ids);
  if (command.get_if<Cmd::Pair>() != nullptr) return pair(json);
  if (const auto* c = command.get_if<Cmd::Api>()) {
    jvr_ipc::Command api;
    // The field is set either way, so "off" sends false instead of leaving the field out.
    api.api = c->state == "on";
    return ask(api);
  }
  return std::nullopt;
}

asio::awaitable<std::expected<void, Failure>> torrent(const Cmd& command, bool json,
                                                      const TorrentCommands& torrents) {
  if (const auto* c = command.get_if<Cmd::TorrentCreate>())
    co_return co_await torrents.create(*c, json);
  if (const auto* c = command.get_if<Cmd::TorrentInfo>())
    co_return co_await torrents.info(*c, json);
  // Not tested for null: run comes here only for a torrent command, and the other two kinds are
  // ruled out above.
  co_return co_await torrents.get(*command.get_if<Cmd::TorrentGet>(), json);
}

}  // namespace

asio::awaitable<std::expected<void, Failure>> run(Cli cli, std::shared_ptr<const Accounts> accounts,
                                                  std::shared_ptr<const TorrentCommands> torrents,
                                                  std::shared_ptr<const HelperCommands> helpers) {
  // Every subcommand runs under it: one that does not listen itself is stopped or ended by it.
  const StopWatch stop(co_await asio::this_coro::executor, stop_road(cli.command));
  if (const auto* command = cli.command.get_if<Cmd::Get>()) {
    co_return co_await get(*command, std::move(accounts), cli.json);
  }
  if (torrent_command(cli.command)) {
    if (!torrents) co_return std::unexpected(Failure::of("this program runs no torrents"));
    co_return co_await torrent(cli.command, cli.json, *torrents);
  }
  if (helper_command(cli.command)) {
    if (!helpers) co_return std::unexpected(Failure::of("this program runs no helper programs"));
    auto proxy = co_await saved_proxy(accounts);
    co_return co_await helpers->run(std::move(cli.command), std::move(proxy), cli.json, stop);
  }
  // This blocks the thread until the exchange is over, without suspending, which is why these
  // commands have the StopRoad::Ends kind of watch.
  if (auto asked = automation(cli.command, cli.json)) co_return std::move(*asked);
  // The pointer is followed untested, so a new subcommand needs a branch above this line.
  co_return co_await resume(*cli.command.get_if<Cmd::Resume>(), std::move(accounts), cli.json);
}

}  // namespace jvr_cli
