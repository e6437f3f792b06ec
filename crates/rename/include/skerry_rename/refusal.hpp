#pragma once
// The checks with which a rename is refused because it would harm files that are not the
// download's alone. Only "/" separates components; links are never followed.

#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

namespace skerrydownloadmanager::deferred_rename {

// The path rebuilt from its components: no trailing or doubled separators, no inner ".".
std::filesystem::path trim_trailing_sep(const std::filesystem::path& path);

// Equal texts, equal but for ASCII letter case, or one existing entry.
bool paths_refer_to_same_dir(const std::filesystem::path& a, const std::filesystem::path& b);

// The path is the folder or lies inside it, also when the path does not exist yet and its
// nearest existing ancestor resolves into the folder.
bool path_is_at_or_inside_dir(const std::filesystem::path& path, const std::filesystem::path& dir);

// Whether the name is one volume of a split archive. A plain base.rar counts when its folder
// holds base.r00 or another download in that folder is a later base.rNN; other_downloads are
// the paths of every other download (this one left out).
bool is_split_archive_name(std::string_view name,
                           const std::optional<std::filesystem::path>& folder,
                           std::span<const std::filesystem::path> other_downloads);

// The folder can be listed and holds at least one entry.
bool folder_has_any_entries(const std::filesystem::path& folder);

// The folder holds anything besides the given files and the folders leading to them: another
// file, a link, an empty sub-folder, or an entry that cannot be read.
bool folder_has_untracked_files(const std::filesystem::path& folder,
                                std::span<const std::filesystem::path> files);

}  // namespace skerrydownloadmanager::deferred_rename
