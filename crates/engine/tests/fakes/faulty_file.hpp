#pragma once
// Part files on disk whose writes fail where the test says: a disk that fills up after so many
// bytes (the crossing write cut short, the next one failing), writes that stop short every
// time, a flush that fails. No special device or full file system is needed.

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "jvr_engine/disk/file.hpp"

namespace jvr_engine::fakes {

struct Faults {
  // Bytes all writes together put on disk before the fault; the write that reaches the limit is
  // cut short there and every later one fails with `error`.
  std::uint64_t room = std::numeric_limits<std::uint64_t>::max();
  int error = ENOSPC;
  // Most bytes one write call puts on disk: each longer one comes back short.
  std::size_t most_per_write = std::numeric_limits<std::size_t>::max();
  // What a flush fails with; 0: it succeeds.
  int sync_error = 0;
};

class FaultyFile final : public disk::File {
 public:
  FaultyFile(jvr_platform::UniqueFd fd, Faults faults) : File(std::move(fd)), faults_(faults) {}

  jvr_platform::IoResult<std::size_t> write_at(std::uint64_t offset,
                                               std::span<const iovec> parts) override {
    std::size_t asked = 0;
    for (const iovec& part : parts)
      asked += part.iov_len;
    std::size_t allowed = std::min(asked, faults_.most_per_write);
    {
      std::lock_guard guard(lock_);
      if (written_ >= faults_.room) {
        return std::unexpected(jvr_platform::IoError::from_errno(faults_.error));
      }
      allowed = static_cast<std::size_t>(std::min<std::uint64_t>(allowed, faults_.room - written_));
    }
    // The leading `allowed` bytes of the parts, written for real.
    std::vector<iovec> cut;
    for (std::size_t left = allowed; const iovec& part : parts) {
      if (left == 0) break;
      cut.push_back(iovec{part.iov_base, std::min(left, part.iov_len)});
      left -= cut.back().iov_len;
    }
    auto put = File::write_at(offset, cut);
    if (put) {
      std::lock_guard guard(lock_);
      written_ += *put;
    }
    return put;
  }

  jvr_platform::IoResult<void> sync() override {
    if (faults_.sync_error != 0) {
      return std::unexpected(jvr_platform::IoError::from_errno(faults_.sync_error));
    }
    return File::sync();
  }

  // Bytes the writes put on disk.
  std::uint64_t written() const {
    std::lock_guard guard(lock_);
    return written_;
  }

 private:
  const Faults faults_;
  mutable std::mutex lock_;
  std::uint64_t written_ = 0;
};

// Opens real files, each with the same faults and its own count of bytes.
class FaultyFiles final : public disk::FileOpener {
 public:
  explicit FaultyFiles(Faults faults) : faults_(faults) {}

  jvr_platform::IoResult<std::unique_ptr<disk::File>> open(const std::filesystem::path& path,
                                                           int flags, mode_t mode) const override {
    jvr_platform::UniqueFd fd(::open(path.c_str(), flags, mode));
    if (!fd) return std::unexpected(jvr_platform::IoError::last_os_error());
    return std::make_unique<FaultyFile>(std::move(fd), faults_);
  }

 private:
  const Faults faults_;
};

}  // namespace jvr_engine::fakes
