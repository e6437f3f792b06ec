#include "jvr_cli/run/run.hpp"

#include <utility>

#include "jvr_cli/download/get.hpp"
#include "jvr_cli/run/ask.hpp"
#include "jvr_ipc/command.hpp"

namespace jvr_cli {
namespace {

// The subcommands that only ask the running app; none when the command runs here.
std::optional<std::expected<void, Failure>> automation(const Cmd& command) {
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
  if (command.get_if<Cmd::Pair>() != nullptr) return pair();
  if (const auto* c = command.get_if<Cmd::Api>()) {
    jvr_ipc::Command api;
    api.api = c->state == "on";
    return ask(api);
  }
  return std::nullopt;
}

}  // namespace

asio::awaitable<std::expected<void, Failure>> run(Cli cli,
                                                  std::shared_ptr<const Accounts> accounts) {
  if (const auto* command = cli.command.get_if<Cmd::Get>()) {
    co_return co_await get(*command, std::move(accounts), cli.json);
  }
  if (auto asked = automation(cli.command)) co_return std::move(*asked);
  co_return co_await resume(*cli.command.get_if<Cmd::Resume>(), std::move(accounts), cli.json);
}

}  // namespace jvr_cli
