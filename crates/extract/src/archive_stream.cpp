#include "archive_stream.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include "kiln_os/regular_file.hpp"

namespace jvr_extract::archive_stream {
namespace {

bool system_kind(int err) {
  return err == ENOENT || err == EACCES || err == EPERM;
}

std::string text_of(archive* a) {
  const char* text = archive_error_string(a);
  return text != nullptr ? text : "the archive can't be read";
}

}  // namespace

Reader::Reader() : archive_(archive_read_new()) {}

la_ssize_t Reader::read_callback(archive* a, void* self, const void** buffer) {
  auto* reader = static_cast<Reader*>(self);
  for (;;) {
    const ssize_t n = ::read(reader->fd_.get(), reader->buffer_.data(), reader->buffer_.size());
    if (n >= 0) {
      *buffer = reader->buffer_.data();
      return n;
    }
    if (errno == EINTR) continue;
    archive_set_error(a, errno, "%s", kiln_os::os_error_text(errno).c_str());
    return -1;
  }
}

Result<void> Reader::open(const std::filesystem::path& path) {
  auto opened = kiln_os::open_regular(path);
  if (!opened) return io_failure(std::move(opened.error()));
  fd_ = std::move(opened->fd);
  if (archive_read_open(archive_.get(), this, nullptr, &Reader::read_callback, nullptr) !=
      ARCHIVE_OK) {
    return std::unexpected(damaged(archive_.get()));
  }
  return {};
}

Error damaged(archive* a) {
  const int err = archive_errno(a);
  if (system_kind(err)) return Error::Io{kiln_os::IoError::from_errno(err)};
  return Error::Damaged{text_of(a)};
}

kiln_os::IoResult<std::size_t> EntryData::read(std::span<std::byte> into) {
  const la_ssize_t n = archive_read_data(archive_, into.data(), into.size());
  if (n >= 0) return static_cast<std::size_t>(n);
  const int err = archive_errno(archive_);
  if (system_kind(err)) return std::unexpected(kiln_os::IoError::from_errno(err));
  return std::unexpected(
      kiln_os::IoError::with(std::make_error_code(safe::kInvalidData), text_of(archive_)));
}

}  // namespace jvr_extract::archive_stream
