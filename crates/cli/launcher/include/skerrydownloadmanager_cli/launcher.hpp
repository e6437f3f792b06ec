#pragma once
// skerrydownloadmanager-cli: starts the GUI program beside it in its command-line mode on this
// console and ends with its exit status.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "jvr_platform/io_error.hpp"

namespace skerrydownloadmanager_cli {

inline constexpr std::string_view kProgramFile = "skerrydownloadmanager";
inline constexpr std::string_view kNotBeside =
    "the app's program (skerrydownloadmanager) isn't next to skerrydownloadmanager-cli";

// Whether "--json" is among the arguments, in any position.
bool json_switch(std::span<const std::string> args);

// {"error":"<message>"}: quotes and backslashes escaped, control characters as \u00XX, all
// else as it is.
std::string error_json(std::string_view message);

// The GUI program beside this program's file (or beside the file it links to).
std::optional<std::filesystem::path> program();

// What the GUI program is started with: its path, "--cli=<launcher id>", the arguments.
std::vector<std::string> child_args(const std::filesystem::path& program, std::uint32_t launcher,
                                    std::span<const std::string> args);

// Starts the GUI program on this console and ends this process with its status. Returns only
// when it could not be started or waited for.
jvr_platform::IoError run(const std::filesystem::path& program, std::span<const std::string> args);

// The message as the JSON switch wants it, then exit status 1.
[[noreturn]] void fail(bool json, std::string_view message);

// The user's arguments, without this program's name.
[[noreturn]] void main(std::span<const std::string> args);

}  // namespace skerrydownloadmanager_cli
