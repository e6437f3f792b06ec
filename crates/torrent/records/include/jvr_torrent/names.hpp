#pragma once
// The one rule every file name from a torrent passes before it reaches the disk. It refuses
// what Windows would misread, silently change or treat as a device, and does so on Linux too,
// so that a folder written here stays portable.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jvr_torrent/torrent_error.hpp"

namespace jvr_torrent::names {

// The reasons, in the order the rule tests them.
inline constexpr std::string_view kEmptyOrDots = "an empty, `.` or `..` name";
inline constexpr std::string_view kSeparator = "a separator or control character in a name";
inline constexpr std::string_view kWindowsChar = "a character Windows doesn't allow in a name";
inline constexpr std::string_view kTrailingDot = "a name ending with a dot or a space";
inline constexpr std::string_view kDevice = "a Windows device name (CON, NUL, COM1\u2026)";
inline constexpr std::string_view kNoName = "a file without a name";
inline constexpr std::string_view kCaseClash = "two files whose names differ only by letter case";

// The reason one path part (UTF-8) is unsafe, or none.
std::optional<std::string_view> unsafe_part(std::string_view part);

// One file of a torrent as the engine lists it.
struct Listed {
  std::vector<std::string> parts;
  bool padding = false;
};

// Every non-padding file's parts, and no two paths equal once lower-cased.
std::expected<void, TorrentError> check_for(const std::vector<Listed>& files);

// Full Unicode lower-casing, for comparing names as Windows does.
std::string lower(std::string_view text);

}  // namespace jvr_torrent::names

namespace jvr_torrent {

// A relative path the user typed or a rename stored: no root, drive, "." or "..", and every
// part (split at "/" and "\") safe.
std::expected<void, TorrentError> check_relative_path(std::string_view path);

// One typed name; `whole` when it replaces the torrent's name as a whole.
std::expected<void, TorrentError> check_single_name(std::string_view name, bool whole);

}  // namespace jvr_torrent
