#pragma once
// A fuzz input as a file, for readers that take a path: a folder in the temporary folder holding
// the bytes under the name the program's loader expects, removed with the object. The folder is
// the same for every input of the process (one per name, so that two can be held at once), and
// the notices its loaders leave for the user (a damaged file set aside) are taken with it: the
// program tells of each path once in a process's life, so a new path per input grew that board
// until the run ran out of memory.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace jvr_fuzz {

class TempFile {
 public:
  TempFile(std::string_view name, const std::uint8_t* data, std::size_t size);
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  const std::filesystem::path& folder() const { return folder_; }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path folder_;
  std::filesystem::path path_;
};

}  // namespace jvr_fuzz
