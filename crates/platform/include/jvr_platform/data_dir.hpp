#pragma once

#include <filesystem>
#include <optional>

#include "jvr_platform/file_lock.hpp"
#include "jvr_platform/unique_fd.hpp"

namespace jvr_platform {

inline constexpr const char* kInstanceLockFile = "instance.lock";
inline constexpr const char* kExtensionSeenFile = "extension-seen";
inline constexpr const char* kWriteTestFile = ".write-test";

// Fixes the data folder of this process (headless mode's --data); the first value stays.
void set_data_dir(const std::filesystem::path& folder);

// The data folder: the fixed one, else $JVR_DATA_DIR, else the portable folder, else
// "skerrydownloadmanager" in the per-user data folder (moving the old "tidewell" folder there).
// Decided once per process; never creates the folder.
std::optional<std::filesystem::path> data_dir();

// "data" beside the program file when it is a folder we can write in; decided once.
std::optional<std::filesystem::path> portable_dir();

// The path made absolute against the current folder; as given when that fails.
std::filesystem::path full(const std::filesystem::path& path);

// The single-instance lock on instance.lock in the data folder, held while the file stays
// open; refused when another process holds it or the file cannot be made, with what was found.
std::expected<UniqueFd, LockRefusal> instance_lock();

// Creates the folder (mode 0700) and its missing parents; true when it exists afterwards.
bool create_private_folder(const std::filesystem::path& folder);

namespace detail {
// The uncached rules behind data_dir and portable_dir, for tests.
std::optional<std::filesystem::path> resolve_data_dir();
std::optional<std::filesystem::path> portable_dir_of(const std::filesystem::path& program);
}  // namespace detail

}  // namespace jvr_platform
