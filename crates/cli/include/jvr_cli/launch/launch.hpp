#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace jvr_cli {

// How the launcher started this program: its process id, when it gave one, and the user's
// arguments after the mode switch.
struct Launch {
  std::optional<std::uint32_t> launcher;
  std::vector<std::string> args;

  bool operator==(const Launch&) const = default;
};

// The program's arguments, its path first: a Launch when the first argument is "--cli" or
// "--cli=<decimal 32-bit id>" (a leading '+' allowed), else none.
std::optional<Launch> launched(std::span<const std::string> args);

// The id of "--cli=<id>": decimal digits after an optional '+', within 32 bits.
std::optional<std::uint32_t> launcher_id(std::string_view text);

}  // namespace jvr_cli
