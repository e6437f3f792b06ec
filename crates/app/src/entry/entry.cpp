#include "skerrydownloadmanager/entry/entry.hpp"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "jvr_cli/launch/launch.hpp"
#include "jvr_cli/output/emit.hpp"
#include "jvr_cli/run/main_with.hpp"
#include "jvr_crash/logs/logs.hpp"
#include "jvr_engine/naming/limits.hpp"
#include "jvr_engine/net/source.hpp"
#include "skerrydownloadmanager/entry/handover.hpp"
#include "skerrydownloadmanager/headless/headless.hpp"
#include "skerrydownloadmanager/renderer/start.hpp"
#include "skerrydownloadmanager/secrets/store.hpp"
#include "skerrydownloadmanager/win32/cli_console.hpp"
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
  jvr_engine::net::SOURCE.set(jvr_engine::net::system_source);
  // Linux has no short path limit to opt out of.
  jvr_engine::naming::set_long_paths(true);

  const std::vector<std::string> args(argv.begin(), argv.end());
  if (auto launch = jvr_cli::launched(args)) {
    win32::cli_console(launch->launcher);
    // No debrid accounts in this build yet: downloads go to their addresses directly.
    return jvr_cli::main_with(launch->args, nullptr);
  }
  if (args.size() > 1 && args[1] == "--forget-sign-ins") return forget_sign_ins();

  const std::span<const std::string> rest =
      args.empty() ? std::span<const std::string>{} : std::span(args).subspan(1);
  if (headless::asked(rest)) {
    const int code = headless::main(rest);
    jvr_crash::logs::flush(kLogFlush);
    return code;
  }

  const auto windowed = windowed::main(rest);
  jvr_crash::logs::flush(kLogFlush);
  if (windowed) return 0;
  jvr_cli::print_err("Error: " + windowed.error() + "\n");
  return 1;
}

}  // namespace skerrydownloadmanager
