/*
 * Opens and writes files at explicit offsets through a descriptor the File owns, returning system
 * errors as values. Callers reach it through the FileOpener from real_files(), so another opener
 * can take its place.
 */
#include "jvr_engine/disk/file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <utility>
#include "kiln_os/regular_file.hpp"

namespace jvr_engine::disk {
namespace {

using jvr_platform::IoError;
using jvr_platform::IoResult;

class RealFiles final : public FileOpener {
 public:
  IoResult<std::unique_ptr<File>> open(const std::filesystem::path& path, int flags,
                                       mode_t mode) const override {
    // Whatever stands at the part file's name, a FIFO is refused rather than waited on.
    auto fd = kiln_os::open_writable(path, flags, mode);
    if (!fd) return std::unexpected(std::move(fd.error()));
    return std::make_unique<File>(std::move(*fd));
  }
};

}  // namespace

File::File(jvr_platform::UniqueFd fd) : fd_(std::move(fd)) {}

File::~File() = default;

// May write less than asked, so the caller has to continue from the returned count. pwritev leaves
// the file position alone, so writes at different offsets don't disturb each other.
IoResult<std::size_t> File::write_at(std::uint64_t offset, std::span<const iovec> parts) {
  // More than IOV_MAX parts in one call would be refused with EINVAL; the surplus is left for a
  // later call.
  const int count = static_cast<int>(std::min<std::size_t>(parts.size(), IOV_MAX));
  const ssize_t put = ::pwritev(fd_.get(), parts.data(), count, static_cast<off_t>(offset));
  if (put < 0) return std::unexpected(IoError::last_os_error());
  return static_cast<std::size_t>(put);
}

// Works both ways: a shorter length cuts data off, a longer one adds a range that reads as zeros.
IoResult<void> File::resize(std::uint64_t length) {
  if (::ftruncate(fd_.get(), static_cast<off_t>(length)) != 0) {
    return std::unexpected(IoError::last_os_error());
  }
  return {};
}

IoResult<void> File::sync() {
  if (::fdatasync(fd_.get()) != 0) return std::unexpected(IoError::last_os_error());
  return {};
}

std::shared_ptr<const FileOpener> real_files() {
  // Without state: one for the whole process.
  static const std::shared_ptr<const FileOpener> files = std::make_shared<const RealFiles>();
  return files;
}

}  // namespace jvr_engine::disk
