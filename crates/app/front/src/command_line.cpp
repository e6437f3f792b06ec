#include "skerrydownloadmanager/entry/command_line.hpp"

#include <malloc.h>

#include <chrono>
#include <utility>

#include "jvr_cli/grammar/grammar.hpp"
#include "jvr_cli/launch/launch.hpp"
#include "jvr_cli/run/main_with.hpp"
#include "jvr_engine/naming/limits.hpp"
#include "jvr_engine/net/source.hpp"
#include "jvr_platform/open_files.hpp"
#include "skerrydownloadmanager/debrid/cli_accounts.hpp"
#include "skerrydownloadmanager/defaultbrowser/probe.hpp"
#include "skerrydownloadmanager/win32/cli_console.hpp"

namespace skerrydownloadmanager::entry {

void set_up_process() {
  jvr_platform::raise_open_file_limit();
  jvr_engine::net::SOURCE.set(jvr_engine::net::system_source);
  // Linux has no short path limit to opt out of.
  jvr_engine::naming::set_long_paths(true);
}

std::optional<int> command_line(std::span<const std::string> args,
                                std::shared_ptr<const jvr_cli::TorrentCommands> torrents,
                                std::shared_ptr<const jvr_cli::HelperCommands> helpers) {
  using namespace std::chrono_literals;
  auto launch = jvr_cli::launched(args);
  if (!launch) return std::nullopt;
  // One heap for the command's few threads: each thread's own arena kept the peak of the bodies
  // it had held, about a MiB per lane, where one shared heap reuses the same pages.
  ::mallopt(M_ARENA_MAX, 1);
  // Parsed once: the grammar is built anew for every parse.
  auto parsed = jvr_cli::parse(launch->args);
  const jvr_cli::Cmd* command = parsed ? &parsed->command : nullptr;
  // The window program brings the BitTorrent engine.
  if (!torrents && command && jvr_cli::torrent_command(*command)) return std::nullopt;
  // And the helper programs' subcommands, with the archive reader and the tools library.
  if (!helpers && command && jvr_cli::helper_command(*command)) return std::nullopt;
  const bool downloads = command && jvr_cli::download_command(*command);
  // A download's automatic agent is the default browser's, once the probe has found it. The
  // command line keeps no log: the probe's line and the engine's go nowhere here.
  const defaultbrowser::Signal probed = defaultbrowser::start();
  if (downloads) (void)probed.wait(3s);
  const auto launcher_gone = win32::cli_console(launch->launcher);
  const int status =
      jvr_cli::main_with(std::move(parsed), std::make_shared<const debrid::CliAccounts>(),
                         std::move(torrents), std::move(helpers));
  return launcher_gone->load() ? 1 : status;
}

}  // namespace skerrydownloadmanager::entry
