#pragma once
// The plain file steps of the list store.

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "jvr_platform/io_error.hpp"

namespace skerrydownloadmanager::store {

// Large fresh memory arrives in 4 KiB pages, and faulting them in one by one costs more than
// what is read into them: memory not touched yet can still be backed with huge pages.
void advise_huge(void* data, std::size_t size);

jvr_platform::IoResult<std::string> read_whole(const std::filesystem::path& path);

// A whole file's bytes, mapped where the page cache holds them when the file is large: a list
// of 65 MB is then parsed without a copy into fresh memory, which costs more than the parse's
// own work on the first load.
class FileBytes {
 public:
  explicit FileBytes(std::string bytes) : copy_(std::move(bytes)) {}
  FileBytes(FileBytes&& other) noexcept;
  FileBytes& operator=(FileBytes&&) = delete;
  ~FileBytes();

  std::string_view view() const {
    return mapped_ != nullptr ? std::string_view(mapped_, size_) : std::string_view(copy_);
  }

 private:
  friend jvr_platform::IoResult<FileBytes> map_whole(const std::filesystem::path& path);
  // Owns a mapping that map_whole made: the destructor unmaps it.
  FileBytes(const char* mapped, std::size_t size) : mapped_(mapped), size_(size) {}

  std::string copy_;
  const char* mapped_ = nullptr;
  std::size_t size_ = 0;
};
// Like `read_whole`; a file that changes size while it is mapped is read instead.
jvr_platform::IoResult<FileBytes> map_whole(const std::filesystem::path& path);
// Overwrites in place, readable by the owner alone (an existing file is made 0600 too).
jvr_platform::IoResult<void> plain_private_write(const std::filesystem::path& path,
                                                 std::string_view bytes);

// What tells one version of a file from another without reading it.
struct FileStamp {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  std::int64_t mtime_ns = 0;

  bool operator==(const FileStamp&) const = default;
};
std::optional<FileStamp> stamp_of(const std::filesystem::path& path);

}  // namespace skerrydownloadmanager::store
