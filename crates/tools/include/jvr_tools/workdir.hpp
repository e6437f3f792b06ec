#pragma once
// The folder the helper programs run in and keep their temporary files in, chosen once per
// process: a private folder made in the system's temporary folder, or the data folder's "work" when
// that one cannot be written.

#include <filesystem>
#include <optional>

namespace jvr_tools::workdir {

struct Folders {
  std::optional<std::filesystem::path> work;
  // The temporary folder that could not be written, when the data folder's stands in.
  std::optional<std::filesystem::path> unwritable_temp;
  // The work folder was made for this process in the temporary folder.
  bool made = false;
};

// The choice of this process, made on first use.
const Folders& folders();
// The work folder, or the system's temporary folder when none was chosen.
std::filesystem::path temp_dir();
// The absolute form of the path against the current folder, made lexically normal without a
// trailing separator; an empty path stays empty, and a path stays as it is when that fails.
std::filesystem::path absolute(const std::filesystem::path& path);
// Whether a file can be made in the folder: a probe is created there and removed again.
bool writable(const std::filesystem::path& folder);

// The rule behind `folders`, for a temporary folder and data folder of the caller's.
Folders choose(const std::filesystem::path& temp, const std::optional<std::filesystem::path>& data);

}  // namespace jvr_tools::workdir
