#include "jvr_cli/run/run.hpp"

#include <utility>

#include "jvr_cli/download/get.hpp"

namespace jvr_cli {

asio::awaitable<std::expected<void, Failure>> run(Cli cli,
                                                  std::shared_ptr<const Accounts> accounts) {
  if (const auto* command = cli.command.get_if<Cmd::Get>()) {
    co_return co_await get(*command, std::move(accounts), cli.json);
  }
  co_return co_await resume(*cli.command.get_if<Cmd::Resume>(), std::move(accounts), cli.json);
}

}  // namespace jvr_cli
