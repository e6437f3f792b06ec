/*
 * Helpers for the atomic write tests: listing leftover temporary files, predicting their names,
 * reading file modes, recording renames, and changing the umask or working folder for the length
 * of a scope. Both scoped settings belong to the whole process, so other threads see them as well.
 */
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kiln_atomic/atomic_write.hpp"
#include "kiln_os/io_error.hpp"
#include "kiln_os/process_id.hpp"

namespace kiln_atomic_test {

// Names of the writer's temporary files left in a folder.
inline std::vector<std::string> temp_files(const std::filesystem::path& folder) {
  // Looks at this one folder only, not at its sub folders.
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.ends_with(".kiln_tmp")) found.push_back(name);
  }
  return found;
}

// Follows links, so a link gives the mode of its target. Returns 0 when the file cannot be read,
// which looks the same as a file with no permission bits.
inline mode_t file_mode(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return 0;
  // Drops the file type and keeps the permission bits with setuid, setgid and sticky.
  return info.st_mode & 07777;
}

// The temporary name the writer takes next for a file called `file_name` (short names only).
inline std::string next_temp_name(const std::string& file_name, std::uint64_t counter) {
  return "." + file_name + "." + std::to_string(kiln_os::process_id()) + "-" +
         std::to_string(counter) + ".kiln_tmp";
}

// Renames for real and notes what it was asked to rename.
class RecordingFs : public kiln_atomic::AtomicFs {
 public:
  kiln_os::IoResult<void> rename(const std::filesystem::path& from,
                                 const std::filesystem::path& to) override {
    // Noted before the rename runs, so a failed attempt is listed too.
    froms.push_back(from);
    return real_.rename(from, to);
  }

  std::vector<std::filesystem::path> froms;

 private:
  kiln_atomic::RealFs real_;
};

class ScopedUmask {
 public:
  // umask returns the mask it replaces, so one call both sets the new one and saves the old.
  explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(old_); }
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

 private:
  mode_t old_;
};

class ScopedCwd {
 public:
  explicit ScopedCwd(const std::filesystem::path& dir) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~ScopedCwd() {
    // The overload with an error code does not throw when the old folder is gone; an exception
    // leaving a destructor would end the program.
    std::error_code ignored;
    std::filesystem::current_path(old_, ignored);
  }
  ScopedCwd(const ScopedCwd&) = delete;
  ScopedCwd& operator=(const ScopedCwd&) = delete;

 private:
  std::filesystem::path old_;
};

}  // namespace kiln_atomic_test
