/*
 * Chooses a free target name for a rename and claims it before anything moves. reserve_target_path
 * validates the typed name, puts the current extension back on files, fits the result to the
 * folder, and then tries that name followed by numbered ones until claim_if_free succeeds. The
 * caller receives the claim inside ReservedTarget and keeps it until the rename is done. The
 * helpers for numbering, taken names and sibling checks also serve the rename step, so both sides
 * judge names alike.
 */
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <system_error>

#include "jvr_engine/naming/cut.hpp"
#include "jvr_engine/naming/fit.hpp"
#include "kiln_text/ascii.hpp"
#include "numbered.hpp"
#include "skerry_rename/name.hpp"
#include "skerry_rename/rename.hpp"

namespace skerrydownloadmanager::deferred_rename {
namespace {

namespace naming = jvr_engine::naming;

void trim_trailing_dots_and_blanks(std::string& name) {
  while (!name.empty() && (name.back() == '.' || name.back() == ' '))
    name.pop_back();
}

// UTF-8 bytes after the first of a character have the form 10xxxxxx, which the mask isolates.
bool is_continuation_byte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The valid name with the current extension: a typed extension equal to it (ASCII case aside)
// gives way to the current spelling, any other one stays part of the stem.
std::string candidate_for_file(std::string_view valid, std::string_view current_name) {
  const StemAndExt current = split_stem_and_ext(current_name);
  std::string stem(valid);
  const std::string& ext = current.ext;
  // For "Trip.MP4" and current "video.mp4", at is 8 - 4 = 4; the tail matches, so "Trip" gets
  // ".mp4" back. "Trip.mkv" does not match and becomes "Trip.mkv.mp4". A name no longer than the
  // extension is kept whole as the stem.
  if (!ext.empty() && ext.size() < valid.size()) {
    const std::size_t at = valid.size() - ext.size();
    const bool same_ext =
        !is_continuation_byte(valid[at]) && kiln_text::same_ascii(valid.substr(at), ext);
    if (same_ext) {
      std::string shorter(valid.substr(0, at));
      trim_trailing_dots_and_blanks(shorter);
      if (!shorter.empty()) stem = std::move(shorter);
    }
  }
  return stem + ext;
}

std::optional<ReservedTarget> claim_if_free(const std::filesystem::path& target) {
  if (entry_taken(target)) return std::nullopt;
  auto reservation = naming::reserve(target);
  if (!reservation) return std::nullopt;
  return ReservedTarget{target, std::move(*reservation)};
}

}  // namespace

std::string fit_to_folder(const std::filesystem::path& folder, std::string_view name) {
  std::string fitted = naming::fitted(folder, name);
  // Shortening can expose a dot or blank at the new end. The result may be empty, so callers have
  // to check it.
  trim_trailing_dots_and_blanks(fitted);
  return fitted;
}

std::optional<std::string> numbered_fitted(const std::filesystem::path& folder,
                                           std::string_view stem, std::uint32_t n,
                                           std::string_view ext) {
  const std::string suffix = naming::number_suffix(n);
  std::string whole = std::string(stem) + suffix + std::string(ext);
  auto fit = naming::fit_name(folder, whole);
  if (!fit || *fit == whole) return whole;
  // Fitting the whole name would cut the number off again; the stem gives the room instead.
  if (fit->size() <= suffix.size() + ext.size()) return std::nullopt;
  std::string short_stem = naming::cut(stem, fit->size() - suffix.size() - ext.size());
  if (short_stem.empty()) return std::nullopt;
  return short_stem + suffix + std::string(ext);
}

NumberingParts numbering_parts(std::string_view name, bool folder) {
  if (folder) return {std::string(name), ""};
  StemAndExt parts = split_stem_and_ext(name);
  return {std::move(parts.stem), std::move(parts.ext)};
}

bool entry_taken(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0) return true;
  // The name also counts as taken while only its part file exists, so "Trip.mp4.jvr.part" blocks
  // "Trip.mp4".
  return ::lstat(naming::part_path(path).c_str(), &info) == 0;
}

bool same_existing_entry(const std::filesystem::path& a, const std::filesystem::path& b) {
  struct stat first {};
  struct stat second {};
  // stat follows links, so a link and the file it points to compare as the same entry. If either
  // path is missing the answer is false.
  if (::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool is_safe_sibling_target(const std::filesystem::path& folder,
                            const std::filesystem::path& target) {
  return target.parent_path() == folder && is_plain_single_component(target.filename().native());
}

std::optional<ReservedTarget> reserve_target_path(const std::filesystem::path& current,
                                                  std::string_view wanted, bool folder) {
  auto valid = validate_name(wanted);
  if (!valid) return std::nullopt;
  const std::filesystem::path parent = current.parent_path();
  const std::string current_name = current.filename().native();
  if (parent.empty() || current_name.empty()) return std::nullopt;

  std::string candidate = folder ? *valid : candidate_for_file(*valid, current_name);
  candidate = fit_to_folder(parent, candidate);
  // Typing "video" for "video.mp4" rebuilds the current name, which leaves nothing to rename.
  if (!is_plain_single_component(candidate) || candidate == current_name) return std::nullopt;
  const std::filesystem::path target = parent / candidate;
  if (!is_safe_sibling_target(parent, target)) return std::nullopt;
  // Here the target already leads to the current entry, as with a new letter case on a case-blind
  // file system. Without this check the entry would block its own name and be given a number.
  if (same_existing_entry(target, current)) return ReservedTarget{target, std::nullopt};
  if (auto free = claim_if_free(target)) return free;

  const NumberingParts parts = numbering_parts(candidate, folder);
  for (std::uint32_t n = 1; n <= kLastNumber; ++n) {
    auto name = numbered_fitted(parent, parts.stem, n, parts.ext);
    if (!name || !is_plain_single_component(*name)) return std::nullopt;
    const std::filesystem::path numbered = parent / *name;
    if (!is_safe_sibling_target(parent, numbered)) return std::nullopt;
    if (auto free = claim_if_free(numbered)) return free;
  }
  return std::nullopt;
}

bool is_folder_target(const FolderTargetFacts& facts) {
  if (facts.gallery) return true;
  if (facts.torrent_folder && *facts.torrent_folder == facts.path) return true;
  // With the error_code overload a missing path gives false instead of throwing.
  std::error_code error;
  return std::filesystem::is_directory(facts.path, error);
}

}  // namespace skerrydownloadmanager::deferred_rename
