#pragma once
// The TAR, gzip and xz readers' common ground: an archive read through a fixed buffer, its
// failures as extraction errors and its entry data as an entry reader.

#include <archive.h>

#include <array>
#include <filesystem>
#include <memory>

#include "jvr_extract/records.hpp"
#include "jvr_extract/safe.hpp"
#include "kiln_os/unique_fd.hpp"

namespace jvr_extract::archive_stream {

struct FreeArchive {
  void operator()(archive* a) const { archive_read_free(a); }
};

// One archive file opened for reading with a reader set up by the caller.
class Reader {
 public:
  // filters and formats are set on handle() before open.
  Reader();
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  archive* handle() const { return archive_.get(); }
  Result<void> open(const std::filesystem::path& path);

 private:
  static la_ssize_t read_callback(archive* a, void* self, const void** buffer);

  std::unique_ptr<archive, FreeArchive> archive_;
  kiln_os::UniqueFd fd_;
  std::array<std::byte, 8192> buffer_{};
};

// A failure of the reader: not found and permission are the system's, the rest is damage.
Error damaged(archive* a);

// The current entry's data.
class EntryData final : public safe::EntryReader {
 public:
  explicit EntryData(archive* a) : archive_(a) {}
  kiln_os::IoResult<std::size_t> read(std::span<std::byte> into) override;

 private:
  archive* archive_;
};

}  // namespace jvr_extract::archive_stream
