/*
 * Unpacks release archives held in memory through libarchive, one entry at a time. open() sets up
 * the libarchive handle, next() moves it to an entry and describes it, and write_to() streams the
 * content of that entry to disk. Both work on the one handle, so write_to() must come after the
 * next() that returned the entry and before the following one. enclosed_name() turns each raw name
 * into a relative path that cannot climb out of the target folder, or into none.
 */
#include "archive/archive.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "jvr_platform/unique_fd.hpp"
#include "kiln_os/regular_file.hpp"

namespace jvr_tools {
namespace {

// libarchive may have no text for a failure and returns null then, which std::string cannot be
// built from.
Error archive_error(struct archive* handle) {
  const char* text = archive_error_string(handle);
  return Error::BadRelease{text != nullptr ? text : "unreadable archive"};
}

// Must run straight after the failed call, since it reads the last system error. The error is
// captured before the path text is built, as that work could overwrite it.
Error write_error(const std::filesystem::path& path) {
  auto error = jvr_platform::IoError::last_os_error();
  error.message = path.string() + ": " + error.message;
  return Error::Io{std::move(error)};
}

}  // namespace

// Both slash kinds separate parts here, whatever the platform, so "..\\x" is caught like "../x".
// "a/../b" gives "b", while "a/../../b" gives none.
std::optional<std::filesystem::path> enclosed_name(std::string_view name) {
  if (name.empty() || name.find('\0') != std::string_view::npos || name.front() == '/' ||
      name.front() == '\\' || (name.size() >= 2 && name[1] == ':')) {
    return std::nullopt;
  }
  std::filesystem::path out;
  int depth = 0;
  std::string_view rest = name;
  while (!rest.empty()) {
    const auto cut = rest.find_first_of("/\\");
    const std::string_view part = rest.substr(0, cut);
    rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // The depth is checked at each step, not just at the end: "../a" ends at a harmless depth
      // but has already left the folder.
      if (--depth < 0) return std::nullopt;
      out = out.parent_path();
      continue;
    }
    ++depth;
    out /= std::string(part);
  }
  // Names such as "." or "a/.." resolve to the folder itself and name nothing to unpack.
  if (out.empty()) return std::nullopt;
  return out;
}

ArchiveReader::ArchiveReader(struct archive* handle) : handle_(handle) {}
// The source is left with a null handle, so its destructor doesn't free the handle a second time.
ArchiveReader::ArchiveReader(ArchiveReader&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)) {}
ArchiveReader& ArchiveReader::operator=(ArchiveReader&& other) noexcept {
  if (this != &other) {
    if (handle_ != nullptr) archive_read_free(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}
ArchiveReader::~ArchiveReader() {
  if (handle_ != nullptr) archive_read_free(handle_);
}

std::expected<ArchiveReader, Error> ArchiveReader::open(std::span<const std::uint8_t> bytes) {
  struct archive* handle = archive_read_new();
  if (handle == nullptr) return std::unexpected(Error::BadRelease{"cannot read archives"});
  // The reader takes the handle before anything else can fail, so the early return below frees it.
  ArchiveReader reader(handle);
  archive_read_support_format_zip(handle);
  archive_read_support_format_tar(handle);
  archive_read_support_filter_xz(handle);
  archive_read_support_filter_gzip(handle);
  if (archive_read_open_memory(handle, bytes.data(), bytes.size()) != ARCHIVE_OK) {
    return std::unexpected(archive_error(handle));
  }
  return reader;
}

std::expected<std::optional<ArchiveEntry>, Error> ArchiveReader::next() {
  struct archive_entry* entry = nullptr;
  const int got = archive_read_next_header(handle_, &entry);
  if (got == ARCHIVE_EOF) return std::optional<ArchiveEntry>();
  // ARCHIVE_WARN still delivers a usable entry, so it is not treated as a failure.
  if (got != ARCHIVE_OK && got != ARCHIVE_WARN) return std::unexpected(archive_error(handle_));
  ArchiveEntry out;
  // The entry belongs to libarchive and is reused for the next header, so the name is copied out.
  // A missing name becomes empty, which gives no safe name.
  const char* name = archive_entry_pathname(entry);
  out.raw_name = name != nullptr ? name : "";
  out.safe_name = enclosed_name(out.raw_name);
  const auto type = archive_entry_filetype(entry);
  // Hard links are tested first, because their file type alone can look like that of a regular
  // file.
  if (archive_entry_hardlink(entry) != nullptr || type == AE_IFLNK) {
    out.type = ArchiveEntry::Type::Link;
  } else if (type == AE_IFDIR || out.raw_name.ends_with('/') || out.raw_name.ends_with('\\')) {
    out.type = ArchiveEntry::Type::Folder;
  } else if (type == AE_IFREG || type == 0) {
    out.type = ArchiveEntry::Type::File;
  }
  out.executable = (archive_entry_perm(entry) & 0111) != 0;
  return out;
}

// Consumes the data of the current entry, so it works once per entry. On a failure the partly
// written file stays on disk.
std::expected<void, Error> ArchiveReader::write_to(const std::filesystem::path& path,
                                                   unsigned mode) {
  auto opened = kiln_os::open_own(path, O_WRONLY | O_CREAT | O_TRUNC, mode, kiln_os::Links::refuse);
  if (!opened) return std::unexpected(write_error(path));
  jvr_platform::UniqueFd file = std::move(*opened);
  const void* block = nullptr;
  std::size_t size = 0;
  la_int64_t offset = 0;
  while (true) {
    const int got = archive_read_data_block(handle_, &block, &size, &offset);
    if (got == ARCHIVE_EOF) break;
    if (got != ARCHIVE_OK && got != ARCHIVE_WARN) return std::unexpected(archive_error(handle_));
    // Blocks carry their own offset, and a sparse entry skips ranges between them. Seeking keeps
    // each block in its place and leaves the gaps as zeros.
    if (::lseek(file.get(), offset, SEEK_SET) < 0) return std::unexpected(write_error(path));
    const auto* at = static_cast<const char*>(block);
    while (size > 0) {
      // write() may take only part of the block, so the loop goes on from where it stopped; an
      // interrupted call is simply repeated.
      const ssize_t wrote = ::write(file.get(), at, size);
      if (wrote < 0) {
        if (errno == EINTR) continue;
        return std::unexpected(write_error(path));
      }
      at += wrote;
      size -= static_cast<std::size_t>(wrote);
    }
  }
  // The mode is set again: a file that was there keeps its old mode through O_CREAT.
  if (::fchmod(file.get(), mode) != 0) return std::unexpected(write_error(path));
  return {};
}

}  // namespace jvr_tools
