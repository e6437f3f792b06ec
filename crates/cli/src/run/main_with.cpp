#include "jvr_cli/run/main_with.hpp"

#include <exception>
#include <expected>
#include <utility>

#include <nlohmann/json.hpp>

#include "jvr_cli/grammar/grammar.hpp"
#include "jvr_cli/output/emit.hpp"
#include "jvr_cli/run/run.hpp"
#include "jvr_engine/rt/runtime.hpp"

namespace jvr_cli {
namespace {

void report(const Failure& failure, bool json) {
  if (failure.reported() || failure.interrupted()) return;
  if (json) {
    nlohmann::json object = nlohmann::json::object();
    object["error"] = failure.chain();
    emit(object);
  } else {
    print_err("Error: " + failure.rendering() + "\n");
  }
}

}  // namespace

int main_with(std::span<const std::string> args, std::shared_ptr<const Accounts> accounts,
              std::shared_ptr<const TorrentCommands> torrents,
              std::shared_ptr<const HelperCommands> helpers) {
  return main_with(parse(args), std::move(accounts), std::move(torrents), std::move(helpers));
}

int main_with(std::expected<Cli, ParseExit> cli, std::shared_ptr<const Accounts> accounts,
              std::shared_ptr<const TorrentCommands> torrents,
              std::shared_ptr<const HelperCommands> helpers) {
  if (!cli) {
    if (cli.error().to_stderr) {
      print_err(cli.error().text);
    } else {
      print(cli.error().text);
    }
    return cli.error().status;
  }
  const bool json = cli->json;
  std::expected<void, Failure> result;
  try {
    // One command runs one download on one thread, and two blocking workers its file work. A
    // second thread on the same context only took the connection driver's strand in turns
    // with the first, and each hand-off woke a thread; lanes instead each carry some of the
    // connections whole, driver and all, so that receiving is spread without hand-offs.
    jvr_engine::rt::Runtime runtime{1, 2, jvr_engine::rt::program_lanes()};
    result = runtime.block_on(
        run(std::move(*cli), std::move(accounts), std::move(torrents), std::move(helpers)));
  } catch (const std::exception& e) {
    // A fault inside the run, or a runtime the system refused threads for.
    result = std::unexpected(Failure::of(e.what()));
  }
  if (result) return 0;
  report(result.error(), json);
  return result.error().status();
}

}  // namespace jvr_cli
