/*
 * Renames one entry within its folder without replacing another. rename_reserved_or_number takes a
 * target chosen beforehand and hands it to rename_entry_io, which checks the path and then uses
 * either the plain no-replace rename or, when only letter case differs, a detour through a
 * temporary name. A file_exists error from there starts a search for a numbered name; other errors
 * go straight back to the caller. Each reservation is held until the rename it covers has
 * returned.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <system_error>

#include "jvr_platform/rename.hpp"
#include "kiln_i18n/fill.hpp"
#include "kiln_text/ascii.hpp"
#include "numbered.hpp"
#include "skerry_rename/name.hpp"
#include "skerry_rename/rename.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"

namespace skerrydownloadmanager::deferred_rename {
namespace {

using jvr_platform::IoError;
using jvr_platform::IoResult;

constexpr int kHopAttempts = 16;

IoError invalid(std::string message) {
  return IoError::with(std::make_error_code(std::errc::invalid_argument), std::move(message));
}

IoError already_exists(std::string message) {
  return IoError::with(std::make_error_code(std::errc::file_exists), std::move(message));
}

// lstat looks at a link itself, so a dangling symbolic link still counts as existing.
bool exists_unfollowed(const std::filesystem::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

std::filesystem::path hop_path(const std::filesystem::path& folder, int attempt) {
  return folder /
         (".jvr-rename-" + std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".tmp");
}

// A file system that ignores letter case sees the target as the source itself, so the rename
// goes through a free temporary name and back out under the new spelling.
IoResult<void> rename_case_only(const std::filesystem::path& from,
                                const std::filesystem::path& to) {
  if (os_rename_no_replace(from, to)) return {};
  const std::filesystem::path folder = from.parent_path();
  std::optional<std::filesystem::path> hop;
  for (int n = 0; n < kHopAttempts && !hop; ++n) {
    std::filesystem::path candidate = hop_path(folder, n);
    // This condition already moves the entry: once hop is set, the source lives under the
    // temporary name and must go onward or back. If the candidate appears between the check and
    // the rename, the rename fails and the next attempt number is tried.
    if (!exists_unfollowed(candidate) && os_rename_no_replace(from, candidate)) {
      hop = std::move(candidate);
    }
  }
  if (!hop)
    return std::unexpected(already_exists("could not allocate temporary hop for case-only rename"));
  auto onward = os_rename_no_replace(*hop, to);
  if (onward) return {};
  auto back = os_rename_no_replace(*hop, from);
  if (back) return std::unexpected(std::move(onward.error()));
  const std::string hop_text = hop->string();
  // Both moves failed, so the entry still sits under the hop name. The message tells the user
  // where to find it, while the code stays that of the onward failure.
  return std::unexpected(IoError::with(
      onward.error().code, kiln_i18n::fill(i18n::t("{error} (left as {path}: {rollback_error})"),
                                           {{"error", onward.error().message},
                                            {"path", hop_text},
                                            {"rollback_error", back.error().message}})));
}

}  // namespace

IoResult<void> os_rename_no_replace(const std::filesystem::path& from,
                                    const std::filesystem::path& to) {
  return jvr_platform::rename_no_replace(from, to);
}

IoResult<void> rename_entry_io(const std::filesystem::path& from, const std::filesystem::path& to) {
  const std::filesystem::path folder = from.parent_path();
  if (folder.empty()) return std::unexpected(invalid("missing parent folder"));
  if (!is_safe_sibling_target(folder, to)) {
    return std::unexpected(invalid("target must be a single name in the same folder"));
  }
  if (from == to) return {};
  const std::string from_name = from.filename().native();
  const std::string to_name = to.filename().native();
  // Both tests are needed: "A.txt" and "a.txt" can be two separate files where case matters, and
  // one inode can also be reached through unrelated names.
  if (!from_name.empty() && !to_name.empty() && kiln_text::same_ascii(from_name, to_name) &&
      same_existing_entry(from, to)) {
    return rename_case_only(from, to);
  }
  return os_rename_no_replace(from, to);
}

IoResult<std::filesystem::path> rename_reserved_or_number(const std::filesystem::path& from,
                                                          ReservedTarget target, bool folder) {
  auto renamed = rename_entry_io(from, target.path);
  // Released only after the rename attempt, so the name stays claimed while the entry moves. A
  // case-only target carries no reservation, and the reset then does nothing.
  target.reservation.reset();
  if (renamed) return target.path;
  if (!renamed.error().is(std::errc::file_exists))
    return std::unexpected(std::move(renamed.error()));
  const std::filesystem::path parent = from.parent_path();
  if (parent.empty()) return std::unexpected(invalid("missing parent folder"));

  const NumberingParts parts = numbering_parts(target.path.filename().native(), folder);
  for (std::uint32_t n = 1; n <= kLastNumber; ++n) {
    auto name = numbered_fitted(parent, parts.stem, n, parts.ext);
    // A name that no longer has room for its number ends the search with the file_exists error
    // below.
    if (!name) break;
    const std::filesystem::path numbered = parent / *name;
    if (entry_taken(numbered)) continue;
    auto reservation = jvr_engine::naming::reserve(numbered);
    if (!reservation) continue;
    auto moved = rename_entry_io(from, numbered);
    if (moved) return numbered;
    if (!moved.error().is(std::errc::file_exists)) return std::unexpected(std::move(moved.error()));
  }
  return std::unexpected(already_exists("no free numbered destination"));
}

}  // namespace skerrydownloadmanager::deferred_rename
