#pragma once
// What the test switches JVR_TEST_A11Y_DUMP and JVR_TEST_A11Y_ACTIONS need of the frame core:
// the dump of the frame's accessibility trees and the action requests read from a file.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "jvr_toolkit/context.hpp"

namespace tk {

// Each window's latest announcements (its events as dumped), by viewport id in hex.
using KeptAnnouncements = std::map<std::string, std::string>;

// {"frame":N,"windows":[{"title","viewport","focused","tooltip","nodes","events"}]} of the
// viewports shown in the current frame; ids as 16 hex digits, children nested. With `held`,
// a window whose pass announced nothing keeps its latest announcements: the pass after a
// click follows at once, and a check reading the dump would miss the click's.
std::string access_dump(const Context& ctx, KeptAnnouncements* held = nullptr);

// 16 lower-case hex digits.
std::string hex_id(Id id);

// One line of the actions file: {"window","label","action","value"}.
struct ActionRequest {
  std::string window;
  std::string label;
  ev::Action action = ev::Action::Click;
  std::string value;
};
std::expected<ActionRequest, std::string> parse_action(std::string_view line);

// Queues the request for the next pass of the shown window with that title, aimed at the
// first node of its last tree with that label. The error says what was not found.
std::expected<void, std::string> queue_action(Context& ctx, const ActionRequest& request);

// The lines appended to a file since the last call; a line still being written waits.
class AppendedLines {
 public:
  explicit AppendedLines(std::filesystem::path path) : path_(std::move(path)) {}
  std::vector<std::string> take();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::uintmax_t offset_ = 0;
  std::string partial_;
};

// Writes beside the target and renames over it, so a reader never sees half a file.
std::expected<void, std::string> write_and_rename(const std::filesystem::path& target,
                                                  std::string_view bytes);

}  // namespace tk
