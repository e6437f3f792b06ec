#pragma once
// Following a file that a drag out may have moved: what the folder watches saw, turned into
// the file's new place. Pure over the feed, so that tables can drive it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace jvr_platform::drag_follow {

// One change a folder watch saw, with full paths.
struct Seen {
  enum class Kind : std::uint8_t { Renamed, Created, Deleted };
  Kind kind = Kind::Created;
  std::string path;  // the new name of a rename
  std::string from;  // renames only
  bool operator==(const Seen&) const = default;
};

// One inotify event of a watched folder: the folder, the event mask, its cookie and the name.
struct Event {
  std::string folder;
  std::uint32_t mask = 0;
  std::uint32_t cookie = 0;
  std::string name;
};
// The changes of a run of events: a moved-from and a moved-to with one cookie are a rename,
// the rest creations and deletions.
std::vector<Seen> seen_of(std::span<const Event> events);

// Two paths name one place once repeated and trailing separators are dropped; names keep
// their case.
bool same(std::string_view a, std::string_view b);

struct NotLearnt {
  bool operator==(const NotLearnt&) const = default;
};
using Found = std::variant<std::filesystem::path, NotLearnt>;

// Where the feed says the file at `start` went: along renames, or to the one new file of its
// name after it was deleted; a place inside a trash folder is not learnt. None: the feed does
// not say.
std::optional<Found> followed(std::string_view start, std::span<const Seen> seen,
                              std::span<const std::string> trash_folders);

enum class Effect : std::uint8_t { copy, move, link };
struct Pass {
  std::optional<Effect> effect;  // what the drop target said it did
  bool present = true;           // the file is still at its place
  double since_start = 0;        // seconds since the follow began
  double gone_for = 0;           // seconds the file has been missing
};
enum class Next : std::uint8_t { wait, stop, not_learnt };
// What one pass decides when the feed found nothing: go on, end quietly, or give the place up.
Next next(const Pass& pass);

}  // namespace jvr_platform::drag_follow
