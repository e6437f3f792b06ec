#pragma once
// The byte sources a ZIP is read from: one plain file, or the joined volumes of a set.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

#include "jvr_extract/volumes.hpp"
#include "kiln_os/io_error.hpp"
#include "kiln_os/unique_fd.hpp"

namespace jvr_extract::zip_fmt {

// What both sources offer: reading at a position that seeking moves.
class Stream {
 public:
  virtual ~Stream() = default;
  virtual kiln_os::IoResult<std::size_t> read(std::span<std::byte> into) = 0;
  virtual void seek(std::int64_t offset, volumes::Whence whence) = 0;
  virtual std::uint64_t position() const = 0;
  virtual std::uint64_t total() const = 0;
};

class PlainFile final : public Stream {
 public:
  static kiln_os::IoResult<PlainFile> open(const std::filesystem::path& path);
  kiln_os::IoResult<std::size_t> read(std::span<std::byte> into) override;
  void seek(std::int64_t offset, volumes::Whence whence) override;
  std::uint64_t position() const override { return pos_; }
  std::uint64_t total() const override { return size_; }

 private:
  kiln_os::UniqueFd fd_;
  std::uint64_t size_ = 0;
  std::uint64_t pos_ = 0;
};

class JoinedVolumes final : public Stream {
 public:
  explicit JoinedVolumes(volumes::MultiFile file) : file_(std::move(file)) {}
  kiln_os::IoResult<std::size_t> read(std::span<std::byte> into) override {
    return file_.read(into);
  }
  void seek(std::int64_t offset, volumes::Whence whence) override { file_.seek(offset, whence); }
  std::uint64_t position() const override { return file_.position(); }
  std::uint64_t total() const override { return file_.total(); }

 private:
  volumes::MultiFile file_;
};

// Reads exactly into.size() bytes at offset; false when the stream ends first.
kiln_os::IoResult<bool> read_exact_at(Stream& stream, std::uint64_t offset,
                                      std::span<std::byte> into);

}  // namespace jvr_extract::zip_fmt
