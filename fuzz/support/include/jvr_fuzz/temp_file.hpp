#pragma once
// A fuzz input as a file, for readers that take a path: a fresh folder in the temporary folder
// holding the bytes under the name the program's loader expects, removed with the object.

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
