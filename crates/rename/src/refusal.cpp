/*
 * Answers yes-or-no questions about paths by comparing them first as text and, where that does not
 * settle it, as entries on disk. Paths are first rebuilt without redundant separators, then
 * resolved in one of three ways: fully, with the last component left unfollowed, or through
 * ancestors when the end does not exist. Nothing is cached, so an answer describes the disk only
 * at the time of the call. File system errors become part of the answer: the search for untracked
 * files mostly counts them as a yes, the other listings as a no.
 */
#include "skerry_rename/refusal.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <set>
#include <system_error>
#include <vector>

#include "jvr_extract/volumes.hpp"
#include "kiln_text/ascii.hpp"
#include "skerry_rename/rename.hpp"

namespace skerrydownloadmanager::deferred_rename {
namespace {

namespace fs = std::filesystem;
using jvr_extract::volumes::Naming;
using jvr_extract::volumes::volume_key;

// Lowers all of Unicode, not just ASCII; the root locale keeps the result independent of the
// user's language, such as the Turkish dotless i.
std::string lowercase(std::string_view text) {
  std::string out;
  icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
      .toLower(icu::Locale::getRoot())
      .toUTF8String(out);
  return out;
}

// Whole components: /a/bc does not start with /a/b.
bool starts_with_components(const fs::path& path, const fs::path& prefix) {
  // The walk stops at the first difference or at the shorter end, so reaching the prefix's end
  // means all of it matched. Equal paths count as well.
  auto [prefix_end, path_end] = std::ranges::mismatch(prefix, path);
  return prefix_end == prefix.end();
}

// Follows every link and fails unless the whole path exists.
std::optional<fs::path> resolved_path(const fs::path& path) {
  std::error_code error;
  fs::path resolved = fs::canonical(path, error);
  if (error) return std::nullopt;
  return resolved;
}

// The folder part resolved, the last component kept as it is, so that a link is named, not
// followed; the trimmed path when the folder cannot be resolved.
fs::path resolve_unfollowed(const fs::path& path) {
  const fs::path trimmed = trim_trailing_sep(path);
  // A root or ".." has no last name that could be kept apart, so the whole path is resolved.
  if (!trimmed.has_filename() || trimmed.filename() == "..") {
    return resolved_path(trimmed).value_or(trimmed);
  }
  // A bare name has an empty parent, which stands for the current folder.
  auto parent =
      resolved_path(trimmed.parent_path().empty() ? fs::path(".") : trimmed.parent_path());
  return parent ? *parent / trimmed.filename() : trimmed;
}

// Walks up from a path that may not exist to its first ancestor that resolves, and puts the
// missing components back on.
std::optional<fs::path> resolve_through_missing(const fs::path& path) {
  // Filled deepest first, hence put back in reverse: for /d/a/b.mp4 with only /d existing it holds
  // b.mp4, a.
  std::vector<fs::path> missing;
  fs::path at = path;
  for (;;) {
    if (auto resolved = resolved_path(at)) {
      for (auto it = missing.rbegin(); it != missing.rend(); ++it)
        *resolved /= *it;
      return resolved;
    }
    if (!at.has_filename() || !at.has_parent_path() || at.parent_path() == at) return std::nullopt;
    missing.push_back(at.filename());
    at = at.parent_path();
  }
}

// Compares text only; without a folder, just bare file names match.
bool same_folder_as(const fs::path& other, const std::optional<fs::path>& folder) {
  const fs::path parent = other.parent_path();
  if (!folder) return parent.empty();
  return parent == *folder;
}

bool is_later_old_rar_volume(const fs::path& other, std::string_view base_lower) {
  auto key = volume_key(other.filename().native());
  // Number 1 is the plain base.rar, which proves nothing about a split set. The caller passes the
  // base already lowercased.
  return key && key->naming == Naming::OldRar && key->number > 1 &&
         lowercase(key->base) == base_lower;
}

}  // namespace

// "a//b/./" becomes "a/b" and "./" stays "."; ".." is kept, as dropping it could change the target
// when links are involved.
fs::path trim_trailing_sep(const fs::path& path) {
  fs::path rebuilt;
  bool had_dot = false;
  for (const fs::path& part : path) {
    if (part.empty()) continue;
    if (part == ".") {
      had_dot = true;
      continue;
    }
    rebuilt /= part;
  }
  if (rebuilt.empty() && had_dot) return ".";
  return rebuilt;
}

bool paths_refer_to_same_dir(const fs::path& a, const fs::path& b) {
  const fs::path first = trim_trailing_sep(a);
  const fs::path second = trim_trailing_sep(b);
  if (first.empty() || second.empty()) return false;
  if (first == second || kiln_text::same_ascii(first.native(), second.native())) return true;
  return same_existing_entry(first, second);
}

bool path_is_at_or_inside_dir(const fs::path& path, const fs::path& dir) {
  const fs::path inner = trim_trailing_sep(path);
  const fs::path outer = trim_trailing_sep(dir);
  if (inner.empty() || outer.empty()) return false;
  if (starts_with_components(inner, outer) || paths_refer_to_same_dir(inner, outer)) return true;
  // Only a slash separates: a backslash is part of a name here.
  const std::string inner_lower = lowercase(inner.native());
  const std::string outer_lower = lowercase(outer.native());
  if (inner_lower == outer_lower) return true;
  // The slash test keeps /d/trips from counting as inside /d/trip.
  if (inner_lower.size() > outer_lower.size() && inner_lower.starts_with(outer_lower) &&
      inner_lower[outer_lower.size()] == '/') {
    return true;
  }
  // Needed for links: a path through a link into the folder shares no text with it. A folder that
  // does not resolve leaves only the text checks above.
  auto resolved_dir = resolved_path(outer);
  if (!resolved_dir) return false;
  auto resolved = resolve_through_missing(inner);
  return resolved && starts_with_components(*resolved, *resolved_dir);
}

bool is_split_archive_name(std::string_view name, const std::optional<fs::path>& folder,
                           std::span<const fs::path> other_downloads) {
  auto key = volume_key(name);
  if (!key) return false;
  // Every other volume is certain by its name alone; only a plain base.rar needs evidence from its
  // neighbours.
  if (key->naming != Naming::OldRar || key->number != 1) return true;
  const std::string base_lower = lowercase(key->base);
  for (const fs::path& other : other_downloads) {
    if (same_folder_as(other, folder) && is_later_old_rar_volume(other, base_lower)) return true;
  }
  if (!folder) return false;
  std::error_code error;
  fs::directory_iterator it(*folder, error);
  if (error) return false;
  const std::string first_volume = lowercase(key->base + ".r00");
  // A failed increment turns the iterator into the end, so the search stops and answers no.
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (lowercase(it->path().filename().native()) == first_volume) return true;
  }
  return false;
}

bool folder_has_any_entries(const fs::path& folder) {
  std::error_code error;
  fs::directory_iterator it(folder, error);
  return !error && it != fs::directory_iterator();
}

bool folder_has_untracked_files(const fs::path& folder, std::span<const fs::path> files) {
  std::error_code error;
  (void)fs::symlink_status(folder, error);
  if (error) return false;
  const fs::path root = resolved_path(folder).value_or(trim_trailing_sep(folder));

  std::set<fs::path> tracked;
  std::set<fs::path> allowed{root};
  for (const fs::path& file : files) {
    const fs::path resolved = resolve_unfollowed(file);
    tracked.insert(resolved);
    // Climbs from each file to the root, so /d/T/s/1.jpg under /d/T allows /d/T/s. It can stop at
    // a folder already allowed, since that one's ancestors were added with it.
    for (fs::path up = resolved.parent_path(); up != root && starts_with_components(up, root) &&
                                               !allowed.contains(up) && up.has_relative_path();
         up = up.parent_path()) {
      allowed.insert(up);
    }
  }

  std::vector<fs::path> pending{folder};
  while (!pending.empty()) {
    // Taken out before the loop pushes sub-folders, which may reallocate the vector.
    const fs::path at = std::move(pending.back());
    pending.pop_back();
    fs::directory_iterator it(at, error);
    if (error) {
      std::error_code gone;
      (void)fs::symlink_status(at, gone);
      return !gone;
    }
    for (; it != fs::directory_iterator(); it.increment(error)) {
      if (error) return true;
      // Does not follow links, so a link to a folder is never entered and must itself be among the
      // files.
      const fs::file_status status = it->symlink_status(error);
      if (error) return true;
      const fs::path resolved = resolve_unfollowed(it->path());
      if (status.type() == fs::file_type::directory) {
        // A folder that leads to none of the files is enough for a yes, even when empty.
        if (!allowed.contains(resolved)) return true;
        pending.push_back(it->path());
      } else if (!tracked.contains(resolved)) {
        return true;
      }
    }
    // Catches a failed increment, which ends the loop without another pass through its body.
    if (error) return true;
  }
  return false;
}

}  // namespace skerrydownloadmanager::deferred_rename
