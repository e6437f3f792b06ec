#pragma once
// The part file's seam: what opens it and what writes it, so that tests can cut a write short or
// fail it (a full disk, an I/O error) at a chosen point without special devices or a full file
// system.

#include <sys/types.h>
#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

#include "jvr_platform/io_error.hpp"
#include "jvr_platform/unique_fd.hpp"

namespace jvr_engine::disk {

// An open file whose writes, length changes and flushes go through the virtual functions; reads,
// locks and status use the descriptor itself.
class File {
 public:
  explicit File(jvr_platform::UniqueFd fd);
  virtual ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  int get() const { return fd_.get(); }
  explicit operator bool() const { return static_cast<bool>(fd_); }

  // One positioned write of `parts` in order (pwritev): the bytes written, perhaps fewer.
  virtual jvr_platform::IoResult<std::size_t> write_at(std::uint64_t offset,
                                                       std::span<const iovec> parts);
  // Sets the length (ftruncate).
  virtual jvr_platform::IoResult<void> resize(std::uint64_t length);
  // Puts the data and the length on disk (fdatasync).
  virtual jvr_platform::IoResult<void> sync();

 private:
  jvr_platform::UniqueFd fd_;
};

class FileOpener {
 public:
  virtual ~FileOpener() = default;
  // As open(2) with `flags` and `mode`: the file, or the system's error.
  virtual jvr_platform::IoResult<std::unique_ptr<File>> open(const std::filesystem::path& path,
                                                             int flags, mode_t mode = 0) const = 0;
};

// Real files: what everything outside tests opens.
std::shared_ptr<const FileOpener> real_files();

}  // namespace jvr_engine::disk
