// Why a finished download's file or folder must keep its name: the rename would harm files
// that are not the download's alone.
#include <algorithm>
#include <vector>

#include "jvr_platform/known_folders.hpp"
#include "jvr_torrent/metainfo.hpp"
#include "jvr_torrent/renames.hpp"
#include "kiln_os/regular_file.hpp"
#include "kiln_text/space.hpp"
#include "skerry_rename/refusal.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/categories/category.hpp"
#include "skerrydownloadmanager/torrents/files.hpp"

namespace skerrydownloadmanager::app {
namespace {

namespace fs = std::filesystem;
namespace dr = deferred_rename;

// The refusal sentences are string literals, so the string_view handed back to a caller stays
// valid for the whole run.
constexpr std::string_view kShared = "This folder is shared with another download or save folder";
constexpr std::string_view kForeign = "This folder holds files from outside this download";
constexpr std::string_view kVolume = "Split archive volumes keep their names for extraction";
constexpr std::string_view kTorrent = "A single-file torrent keeps its name";

// Every folder the program saves into by itself, and the user's own main folders.
std::vector<fs::path> save_folders(const fs::path& download_dir, const settings::Settings& s,
                                   const rss::Store& feeds) {
  // Duplicates and empty paths may stand in this list: shared_folder only asks whether one entry
  // matches, and it skips the empty ones.
  std::vector<fs::path> folders{download_dir};
  using Tag = model::Category::Tag;
  for (const Tag tag : {Tag::General, Tag::Compressed, Tag::Documents, Tag::Music, Tag::Programs,
                        Tag::Video, Tag::Torrents}) {
    folders.push_back(model::category_folder(tag, download_dir, s.category_dirs));
  }
  // Taken whole, whatever the key, so a folder set for a category that none of the other loops
  // name still counts.
  for (const auto& [key, folder] : s.category_dirs)
    folders.emplace_back(folder);
  for (const auto& custom : s.custom_categories) {
    folders.push_back(
        model::category_folder(model::Category::custom(custom.id), download_dir, s.category_dirs));
    if (custom.folder) folders.emplace_back(*custom.folder);
  }
  for (const auto& folder : s.folder_history)
    folders.emplace_back(folder);
  for (const rss::Rule& rule : feeds.rules) {
    // A rule whose folder is only white space counts as one without a folder.
    const std::string_view folder = kiln_text::trim_unicode(rule.folder);
    if (!folder.empty()) folders.emplace_back(folder);
  }
  using jvr_platform::KnownFolder;
  for (const KnownFolder known : {KnownFolder::Profile, KnownFolder::Desktop,
                                  KnownFolder::Downloads, KnownFolder::Documents}) {
    if (auto folder = jvr_platform::known_folder(known)) folders.push_back(std::move(*folder));
  }
  return folders;
}

// The two tests differ on purpose in reach. A save folder counts only when it is the row's folder
// itself, so a download's own folder inside the download folder passes; another row counts as soon
// as one of its paths lies at or below the row's folder. With the row at Downloads/Show, the save
// folder Downloads does not match, but another row saving to Downloads/Show/a.mkv does.
bool shared_folder(const model::Item& row, const fs::path& download_dir,
                   const settings::Settings& s, std::span<const model::Item> rows,
                   const rss::Store& feeds) {
  const auto folders = save_folders(download_dir, s, feeds);
  if (std::ranges::any_of(folders, [&](const fs::path& f) {
        return !f.empty() && dr::paths_refer_to_same_dir(row.dest, f);
      })) {
    return true;
  }
  return std::ranges::any_of(rows, [&](const model::Item& other) {
    // The row is normally in the list too, and its own path would match itself.
    if (other.id == row.id) return false;
    auto inside = [&](const fs::path& p) {
      return !p.empty() && dr::path_is_at_or_inside_dir(p, row.dest);
    };
    return inside(other.dest) || (other.torrent && inside(other.torrent->folder)) ||
           (other.remote && inside(other.remote->folder));
  });
}

bool split_volume(const model::Item& row, std::span<const model::Item> rows) {
  std::vector<fs::path> others;
  for (const auto& other : rows) {
    if (other.id != row.id) others.push_back(other.dest);
  }
  // A bare file name has an empty parent path; it is passed on as no folder at all.
  const std::optional<fs::path> folder =
      row.dest.has_parent_path() ? std::optional(row.dest.parent_path()) : std::nullopt;
  if (dr::is_split_archive_name(row.file_name, folder, others)) return true;
  const std::string dest_name = row.dest.filename().string();
  // The name on disk can differ from the row's name, and either may be the one that marks a
  // volume. Equal names are not looked at twice.
  return dest_name != row.file_name && dr::is_split_archive_name(dest_name, folder, others);
}

// The files a torrent row's kept .torrent names in its folder; none without the file.
std::optional<std::vector<fs::path>> torrent_paths(const model::Item& row) {
  // The row must have a torrent, which is read here without a check. Nullopt means that the file
  // list is not known, and the caller then leaves out its comparison; an empty list would mean
  // that the torrent names no files.
  const auto kept = torrents::torrent_file(row.torrent->hash);
  if (!kept) return std::nullopt;
  const auto text = kiln_os::read_own(*kept, jvr_torrent::kMaxKeptTorrent);
  if (!text) return std::nullopt;
  const std::vector<std::uint8_t> bytes(text->begin(), text->end());
  const jvr_torrent::rename_plugin::RenameMap none;
  const auto entries = jvr_torrent::files_from_bytes(bytes, none);
  if (!entries) return std::nullopt;
  std::vector<fs::path> out;
  // Padding entries only align the pieces of a torrent, so they are not expected as files in the
  // folder.
  for (const auto& entry : *entries)
    if (!entry.padding) out.push_back(row.dest / fs::path(entry.path));
  return out;
}

}  // namespace

// Gives the first reason that applies, or nullopt when the rename may go ahead. `folder` chooses
// between two separate sets of checks, one for renaming the folder and one for renaming the file.
std::optional<std::string_view> deferred_rename_disabled_reason_with(
    const model::Item& row, bool folder, const fs::path& download_dir,
    const settings::Settings& settings, std::span<const model::Item> rows,
    const rss::Store& feeds) {
  if (folder) {
    if (shared_folder(row, download_dir, settings, rows, feeds)) return kShared;
    if (row.preexisting_folder) return kForeign;
    // Compares the folder with the files the row recorded as written; a row without such a record
    // goes on to the next check.
    if (row.written_files && dr::folder_has_untracked_files(row.dest, *row.written_files)) {
      return kForeign;
    }
    if (row.torrent) {
      const auto files = torrent_paths(row);
      if (files && dr::folder_has_untracked_files(row.dest, *files)) return kForeign;
    }
    return std::nullopt;
  }
  // Comes before the torrent check, so a volume fetched as a torrent is refused with the sentence
  // about volumes.
  if (split_volume(row, rows)) return kVolume;
  if (row.torrent) return kTorrent;
  return std::nullopt;
}

}  // namespace skerrydownloadmanager::app
