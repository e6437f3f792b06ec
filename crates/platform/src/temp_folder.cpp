/*
 * Makes a uniquely named folder and deletes it with its contents when the owner goes. An empty
 * path_ means nothing is owned, which moves and remove() rely on.
 */
#include "jvr_platform/temp_folder.hpp"

#include <stdlib.h>

#include <cerrno>
#include <string>
#include <utility>

namespace jvr_platform {

std::expected<TempFolder, std::error_code> TempFolder::make(std::string_view prefix) {
  std::error_code error;
  std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) base = "/tmp";
  // mkdtemp overwrites the six X in place, so they must end a writable string.
  std::string name = (base / (std::string(prefix) + "XXXXXX")).string();
  if (::mkdtemp(name.data()) == nullptr)
    return std::unexpected(std::error_code(errno, std::generic_category()));
  return TempFolder(std::filesystem::path(std::move(name)));
}

TempFolder::TempFolder(TempFolder&& other) noexcept : path_(std::exchange(other.path_, {})) {}

TempFolder& TempFolder::operator=(TempFolder&& other) noexcept {
  // Without this test a self-move would delete the folder it keeps.
  if (this != &other) {
    remove();
    path_ = std::exchange(other.path_, {});
  }
  return *this;
}

TempFolder::~TempFolder() {
  remove();
}

void TempFolder::remove() {
  if (path_.empty()) return;
  std::error_code ignored;
  // Failures are dropped, since the destructor also comes through here.
  std::filesystem::remove_all(path_, ignored);
  path_.clear();
}

}  // namespace jvr_platform
