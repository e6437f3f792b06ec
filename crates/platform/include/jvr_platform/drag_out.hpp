#pragma once
// Dragging a file out of one of our windows into another program: an XDND source on an X
// connection of its own, offering the file as text/uri-list with copy, move and link, and the
// folder watches whose feed tells where a move took the file.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "jvr_platform/drag_follow.hpp"
#include "jvr_platform/unique_fd.hpp"

namespace jvr_platform::drag_out {

// What came of a drag that ended over a target.
struct Dropped {
  // The action the target's XdndFinished names; none when it names none we offered.
  std::optional<drag_follow::Effect> effect;
};

// Runs the whole drag on the calling thread: takes the pointer once the window layer lets it go,
// follows it until the primary button comes up (Escape cancels) and drops on the XDND-aware
// window under it. `owner` is the window the drag started in: it is handed the button's release
// at the end; `taken` runs once the pointer is ours. None: nothing was dropped. An error: the
// drag could not start.
std::expected<std::optional<Dropped>, std::string> drag(std::uintptr_t owner,
                                                        const std::filesystem::path& file,
                                                        const std::function<void()>& taken);

// "file://" and the path, percent-encoded, ended by CR LF.
std::string uri_list(const std::filesystem::path& file);

// Inotify watches of folders; those that cannot be watched are left out.
class Watch {
 public:
  explicit Watch(std::span<const std::filesystem::path> folders);
  // False when no folder could be watched.
  bool watching() const { return !folders_.empty(); }
  // Waits up to `ms` for events and returns those read.
  std::vector<drag_follow::Event> read(int ms);

 private:
  UniqueFd fd_;
  std::map<int, std::string> folders_;
};

}  // namespace jvr_platform::drag_out
