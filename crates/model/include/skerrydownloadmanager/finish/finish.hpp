#pragma once
// When finished downloads are reported: the snooze of the download-complete windows and the
// settling of download groups, whose members are reported together once all have ended.

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <vector>

namespace skerrydownloadmanager::finish {

// The snooze of the download-complete windows.
struct Snooze {
  std::optional<std::int64_t> until;  // Unix seconds
  bool until_restart = false;         // ends only with the program

  bool operator==(const Snooze&) const = default;
};

// Windows may show: no snooze, or one whose moment has come.
bool active(const Snooze& snooze, std::int64_t now);

enum class Standing : std::uint8_t { Waiting, Finished, Failed, Stopped };

struct Member {
  std::uint64_t id = 0;
  std::uint64_t group = 0;
  Standing standing = Standing::Waiting;
};

struct Settled {
  std::uint64_t id = 0;
  std::vector<std::uint64_t> finished;  // in list order
  std::vector<std::uint64_t> failed;

  bool operator==(const Settled&) const = default;
};

// Settles the groups of `groups` without a waiting member: they leave `groups`, and those with
// a finished or failed member come out, in ascending group id. Groups with a waiting member
// stay; stopped members count for nothing; members of other groups are ignored.
std::vector<Settled> settle(std::span<const Member> members, std::set<std::uint64_t>& groups);

// The one finished download whose own window tells a group that ended with nothing else;
// none when a group window tells it.
std::optional<std::uint64_t> shown(const Settled& settled);

}  // namespace skerrydownloadmanager::finish
