/*
 * Builds the file name a rename row would produce and finds the first reason it can't be used. The
 * check goes from each field, to the joined name, to that name below its parent folder, and stops
 * at the first error. An empty optional means no problem was found. With whole set, neither the
 * extension nor the parent takes part.
 */
#include "skerrydownloadmanager/torrent_rename/rename_row.hpp"

#include "jvr_torrent/names.hpp"
#include "kiln_text/space.hpp"

namespace skerrydownloadmanager::torrent_rename {

namespace {

std::optional<jvr_torrent::TorrentError> problem(
    const std::expected<void, jvr_torrent::TorrentError>& result) {
  if (result) return std::nullopt;
  return result.error();
}

}  // namespace

std::optional<jvr_torrent::TorrentError> TorrentRenamePlugin::stem_unsafe() const {
  const auto trimmed = kiln_text::trim_unicode(stem);
  if (trimmed.empty()) return std::nullopt;
  return problem(jvr_torrent::check_single_name(trimmed, whole));
}

std::optional<jvr_torrent::TorrentError> TorrentRenamePlugin::ext_unsafe() const {
  if (whole) return std::nullopt;
  const auto trimmed = kiln_text::trim_unicode(ext);
  if (trimmed.empty()) return std::nullopt;
  return problem(jvr_torrent::check_single_name(trimmed, false));
}

std::string TorrentRenamePlugin::raw_candidate() const {
  const auto trimmed = kiln_text::trim_unicode(stem);
  std::string name = trimmed.empty() ? own_stem : std::string(trimmed);
  if (whole) return name;
  if (const auto extension = kiln_text::trim_unicode(ext); !extension.empty()) {
    name += '.';
    name += extension;
  }
  return name;
}

std::optional<jvr_torrent::TorrentError> TorrentRenamePlugin::candidate_unsafe() const {
  if (auto found = stem_unsafe()) return found;
  if (auto found = ext_unsafe()) return found;
  // The fields alone don't settle it: a blank stem falls back to own_stem, which stem_unsafe
  // skips. With own_stem "CON" and ext "txt", the refusal comes only from the joined "CON.txt".
  const std::string candidate = raw_candidate();
  if (candidate.empty()) return std::nullopt;
  if (auto found = problem(jvr_torrent::check_single_name(candidate, whole))) return found;
  if (!whole && parent) {
    std::string joined = *parent;
    // An empty parent gets no slash, since a leading one would read as a root.
    if (!joined.empty() && !joined.ends_with('/') && !joined.ends_with('\\')) joined += '/';
    return problem(jvr_torrent::check_relative_path(joined + candidate));
  }
  return std::nullopt;
}

}  // namespace skerrydownloadmanager::torrent_rename
