/*
 * Chooses what one start of the program does and turns the outcome into its exit code.
 * Command-line commands are tried first, then forgetting the sign-ins, then the run without a
 * window, and last the windowed program. The first one that applies ends the sequence, so the
 * order of the checks decides which wins.
 */
#include "skerrydownloadmanager/entry/entry.hpp"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "jvr_cli/helpers/commands.hpp"
#include "jvr_cli/output/emit.hpp"
#include "jvr_cli/torrents/commands.hpp"
#include "jvr_crash/logs/logs.hpp"
#include "skerrydownloadmanager/entry/command_line.hpp"
#include "skerrydownloadmanager/entry/handover.hpp"
#include "skerrydownloadmanager/headless/headless.hpp"
#include "skerrydownloadmanager/renderer/run.hpp"
#include "skerrydownloadmanager/renderer/start.hpp"
#include "skerrydownloadmanager/secrets/store.hpp"
#include "skerrydownloadmanager/windowed/windowed.hpp"

namespace skerrydownloadmanager {
namespace {

constexpr auto kLogFlush = std::chrono::seconds(2);

int forget_sign_ins() {
  return secrets::forget_all(
      secrets::System(), secrets::service(),
      [](std::string_view line) { jvr_cli::print(std::string(line) + "\n"); },
      [](std::string_view line) { jvr_cli::print_err(std::string(line) + "\n"); });
}

}  // namespace

int main(std::span<char* const> argv) {
  renderer::mark_start();
  renderer::few_rasterizer_threads();
  entry::set_up_process();

  const std::vector<std::string> args(argv.begin(), argv.end());
  // An empty result means the arguments were not a command, and the start goes on.
  if (auto code =
          entry::command_line(args, jvr_cli::torrent_commands(), jvr_cli::helper_commands()))
    return *code;
  // Seen only as the first argument after the program's name; args[0] is that name.
  if (args.size() > 1 && args[1] == "--forget-sign-ins") return forget_sign_ins();

  // Taking subspan(1) of an empty list would be undefined, hence the separate case.
  const std::span<const std::string> rest =
      args.empty() ? std::span<const std::string>{} : std::span(args).subspan(1);
  if (headless::asked(rest)) {
    const int code = headless::main(rest);
    jvr_crash::logs::flush(kLogFlush);
    return code;
  }

  // Told before anything starts: no lock, no hand-over, no window.
  if (const auto refused = windowed::refused_argument(rest)) {
    jvr_cli::print_err(*refused + "\n");
    return 2;
  }
  const auto windowed = windowed::main(rest);
  // Flushed before the result is looked at, so a failed run gets its log written too.
  jvr_crash::logs::flush(kLogFlush);
  if (windowed) return 0;
  jvr_cli::print_err("Error: " + windowed.error() + "\n");
  return 1;
}

}  // namespace skerrydownloadmanager
