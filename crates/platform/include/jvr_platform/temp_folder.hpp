#pragma once
// A folder of this process's own in the system's temporary folder, removed with everything in
// it when its owner goes.

#include <expected>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace jvr_platform {

class TempFolder {
 public:
  // "<temporary folder>/<prefix>XXXXXX", made with mode 0700 under a name no one else holds;
  // the temporary folder is $TMPDIR, else /tmp.
  static std::expected<TempFolder, std::error_code> make(std::string_view prefix);

  TempFolder(TempFolder&& other) noexcept;
  TempFolder& operator=(TempFolder&& other) noexcept;
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder();

  const std::filesystem::path& path() const { return path_; }
  // Removes the folder now; a second call does nothing.
  void remove();

 private:
  explicit TempFolder(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};

}  // namespace jvr_platform
