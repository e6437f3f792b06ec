#pragma once
// Choosing a free name beside a finished file or folder and renaming it there without ever
// replacing anything.

#include <filesystem>
#include <optional>
#include <string_view>

#include "jvr_engine/naming/destination.hpp"
#include "jvr_platform/io_error.hpp"

namespace skerrydownloadmanager::deferred_rename {

// A chosen target; the reservation keeps other renames and downloads off it until it is
// dropped. No reservation for a change of letter case only, whose target is the source itself.
struct ReservedTarget {
  std::filesystem::path path;
  std::optional<jvr_engine::naming::Reservation> reservation;
};

// The target for renaming current to the wanted name: the name checked, the current extension
// kept, fitted to the folder, numbered ("Trip (1).mp4") when taken. None when the name is not
// valid or nothing would change, or no free name is found.
std::optional<ReservedTarget> reserve_target_path(const std::filesystem::path& current,
                                                  std::string_view wanted, bool folder);

// Renames to the target or, when something took it meanwhile, to its first free numbered
// name ("no free numbered destination" after 9999). The reservation is released either way.
jvr_platform::IoResult<std::filesystem::path> rename_reserved_or_number(
    const std::filesystem::path& from, ReservedTarget target, bool folder);

// One rename within a folder without replacing; a change of letter case only goes through a
// temporary name beside the file and is rolled back when its second step fails.
jvr_platform::IoResult<void> rename_entry_io(const std::filesystem::path& from,
                                             const std::filesystem::path& to);

jvr_platform::IoResult<void> os_rename_no_replace(const std::filesystem::path& from,
                                                  const std::filesystem::path& to);

// The path, or its ".jvr.part" file, exists (a link counts, followed or not).
bool entry_taken(const std::filesystem::path& path);

// Both exist and are one file system entry (device and inode); false on any error.
bool same_existing_entry(const std::filesystem::path& a, const std::filesystem::path& b);

// The target's parent is the folder and its last component a plain single component.
bool is_safe_sibling_target(const std::filesystem::path& folder,
                            const std::filesystem::path& target);

// What tells whether a download's rename acts on a folder.
struct FolderTargetFacts {
  std::filesystem::path path;                           // the download's path
  bool gallery = false;                                 // it has a gallery specification
  std::optional<std::filesystem::path> torrent_folder;  // a torrent's saved folder
};

bool is_folder_target(const FolderTargetFacts& facts);

}  // namespace skerrydownloadmanager::deferred_rename
