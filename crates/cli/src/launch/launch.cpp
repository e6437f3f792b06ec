/*
 * Recognises a command line whose first argument is --cli or --cli=<id> and keeps the arguments
 * after it; any other first argument gives nullopt.
 */
#include "jvr_cli/launch/launch.hpp"

#include <limits>

#include "kiln_text/utf8.hpp"

namespace jvr_cli {

std::optional<std::uint32_t> launcher_id(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Checking after every digit keeps value within 32 bits before the next multiplication, so the
    // 64-bit sum can't wrap; 4294967295 passes and 4294967296 is refused.
    if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

std::optional<Launch> launched(std::span<const std::string> args) {
  if (args.size() < 2) return std::nullopt;
  const std::string& first = args[1];
  if (!kiln_text::valid_utf8(first)) return std::nullopt;
  Launch launch;
  constexpr std::string_view kSwitch = "--cli";
  if (first == kSwitch) {
    // No launcher to watch.
  } else if (first.starts_with("--cli=")) {
    // An empty or malformed id refuses the whole launch.
    auto id = launcher_id(std::string_view(first).substr(kSwitch.size() + 1));
    if (!id) return std::nullopt;
    launch.launcher = *id;
  } else {
    return std::nullopt;
  }
  launch.args.assign(args.begin() + 2, args.end());
  return launch;
}

}  // namespace jvr_cli
