/*
 * Works out from inotify events where a dragged file ended up. Raw events are first folded into
 * renames, creations and deletions, which are then searched for the path the file started from. A
 * separate rule decides after each pass whether to keep waiting. Nothing here touches the disk, so
 * the answers rest on the arguments alone.
 */
#include "jvr_platform/drag_follow.hpp"

#include <sys/inotify.h>

#include <algorithm>

namespace jvr_platform::drag_follow {
namespace {

// Makes paths comparable as text: "/a//b/" becomes "/a/b", while "/" stays as it is. Dots and
// links are not resolved.
std::string tidy(std::string_view p) {
  std::string out;
  for (const char c : p) {
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out += c;
  }
  while (out.size() > 1 && out.back() == '/')
    out.pop_back();
  return out;
}

std::string joined(const std::string& folder, const std::string& name) {
  return tidy(folder + "/" + name);
}

std::string_view file_name(std::string_view p) {
  const auto slash = p.rfind('/');
  return slash == std::string_view::npos ? p : p.substr(slash + 1);
}

// The slash check keeps "/t/binder" from counting as inside "/t/bin"; the folder itself is not
// inside either.
bool inside(std::string_view path, const std::string& folder) {
  const std::string f = tidy(folder);
  const std::string p = tidy(path);
  return p.size() > f.size() && p.starts_with(f) && p[f.size()] == '/';
}

}  // namespace

std::vector<Seen> seen_of(std::span<const Event> events) {
  std::vector<Seen> out;
  std::vector<bool> used(events.size(), false);
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (used[i]) continue;
    const Event& e = events[i];
    const std::string path = joined(e.folder, e.name);
    if ((e.mask & IN_MOVED_FROM) != 0) {
      // The two halves of a rename share a cookie. A second half found later in the list is marked
      // used, so it is not reported again as a creation. Without one the file left the watched
      // folders, which counts as a deletion.
      std::optional<std::size_t> pair;
      for (std::size_t j = i + 1; j < events.size() && !pair; ++j)
        if (!used[j] && (events[j].mask & IN_MOVED_TO) != 0 && events[j].cookie == e.cookie)
          pair = j;
      if (pair) {
        used[*pair] = true;
        out.push_back(
            {Seen::Kind::Renamed, joined(events[*pair].folder, events[*pair].name), path});
      } else {
        out.push_back({Seen::Kind::Deleted, path, {}});
      }
    } else if ((e.mask & (IN_MOVED_TO | IN_CREATE)) != 0) {
      out.push_back({Seen::Kind::Created, path, {}});
    } else if ((e.mask & IN_DELETE) != 0) {
      out.push_back({Seen::Kind::Deleted, path, {}});
    }
  }
  return out;
}

bool same(std::string_view a, std::string_view b) {
  return tidy(a) == tidy(b);
}

// None means nothing conclusive was seen; NotLearnt means the file went into a trash folder.
std::optional<Found> followed(std::string_view start, std::span<const Seen> seen,
                              std::span<const std::string> trash_folders) {
  const auto place = [&](const std::string& p) -> Found {
    if (std::ranges::any_of(trash_folders, [&](const std::string& t) { return inside(p, t); }))
      return NotLearnt{};
    return std::filesystem::path(p);
  };
  std::string current(start);
  bool renamed = false;
  bool deleted = false;
  // Follows renames in order, so /a/x to /a/y and then /a/y to /b/x ends at /b/x. A rename
  // outranks a deletion of the start path.
  for (const Seen& s : seen) {
    if (s.kind == Seen::Kind::Renamed && same(s.from, current)) {
      current = s.path;
      renamed = true;
    } else if (s.kind == Seen::Kind::Deleted && same(s.path, start)) {
      deleted = true;
    }
  }
  if (renamed) return place(current);
  if (!deleted) return std::nullopt;
  // A move across file systems is a new file of the same name and the old one's deletion.
  const std::string_view name = file_name(start);
  std::optional<std::string> candidate;
  for (const Seen& s : seen) {
    if (s.kind != Seen::Kind::Created || same(s.path, start) || file_name(s.path) != name) continue;
    if (!candidate) {
      candidate = s.path;
    } else if (!same(*candidate, s.path)) {
      // Two different places with the same file name leave no way to tell which is the moved file.
      return std::nullopt;
    }
  }
  if (!candidate) return std::nullopt;
  return place(*candidate);
}

Next next(const Pass& pass) {
  // A copy or a link leaves the file where it was, so there is no new place to look for.
  if (pass.effect == Effect::copy || pass.effect == Effect::link) return Next::stop;
  if (!pass.present) return pass.gone_for > 3 ? Next::not_learnt : Next::wait;
  // A known move gets the longer limit, 1800 against 60 for an effect that is not known.
  const double limit = pass.effect == Effect::move ? 1800 : 60;
  return pass.since_start > limit ? Next::stop : Next::wait;
}

}  // namespace jvr_platform::drag_follow
