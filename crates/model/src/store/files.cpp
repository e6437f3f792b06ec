/*
 * Reads list files whole, writes them and takes their stamps. Both ways of reading pass one
 * opening step that checks the size. Large files are mapped and stay mapped as long as their owner
 * object lives; smaller ones, and those that cannot be mapped or changed size meanwhile, are read
 * into a string instead.
 */
#include "store/files.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <utility>

#include "jvr_platform/unique_fd.hpp"
#include "kiln_os/regular_file.hpp"

namespace skerrydownloadmanager::store {

using jvr_platform::IoError;
using jvr_platform::UniqueFd;

namespace {

using Opened = kiln_os::RegularFile;

jvr_platform::IoResult<std::string> read_opened(Opened opened) {
  const UniqueFd& fd = opened.fd;
  struct stat& st = opened.st;
  std::string out;
  int failure = 0;
  // Straight into the string, without filling it with zeros first.
  out.resize_and_overwrite(static_cast<std::size_t>(st.st_size), [&](char* data, std::size_t size) {
    // The advice has to come before the first read touches these pages.
    advise_huge(data, size);
    std::size_t got = 0;
    while (got < size) {
      // A read may return less than asked, so it repeats until the buffer is full or the file
      // ends.
      const ssize_t n = ::read(fd.get(), data + got, size - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) failure = errno;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    // The string is cut to what arrived, so a file that shrank leaves no unread tail.
    return got;
  });
  // A file that grew meanwhile is read on to its end.
  char more[65536];
  // Equality means all the expected bytes came. Each round adds n to both sides, so it goes on
  // until a read returns 0.
  while (failure == 0 && out.size() == static_cast<std::size_t>(st.st_size)) {
    const ssize_t n = ::read(fd.get(), more, sizeof more);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failure = errno;
    if (n <= 0) break;
    out.append(more, static_cast<std::size_t>(n));
    st.st_size += n;
    // The limit is tested again because the file may have grown since it was opened; the failure
    // ends the loop and discards the text.
    if (out.size() > kiln_os::bound::kList) failure = EFBIG;
  }
  if (failure != 0) return std::unexpected(IoError::from_errno(failure));
  return out;
}

// Below this a read costs less than setting a mapping up.
constexpr off_t kMapAtLeast = 1 << 20;

// A list of 100,000 rows fits; a file of gigabytes in its place is refused, not read.
jvr_platform::IoResult<Opened> open_list_file(const std::filesystem::path& path) {
  auto opened = kiln_os::open_regular(path);
  if (!opened) return std::unexpected(std::move(opened.error()));
  if (static_cast<std::uintmax_t>(opened->st.st_size) > kiln_os::bound::kList) {
    return std::unexpected(
        IoError::with(std::make_error_code(std::errc::file_too_large),
                      "larger than " + kiln_os::size_text(kiln_os::bound::kList)));
  }
  return opened;
}

}  // namespace

void advise_huge(void* data, std::size_t size) {
  constexpr std::uintptr_t kHuge = 2u << 20;
  if (size < 2 * kHuge) return;
  // The start is rounded up and the end down, so only whole 2 MiB blocks inside the buffer are
  // advised: 6 MiB starting at 3 MiB gives 4 to 8 MiB.
  const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(kHuge - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

jvr_platform::IoResult<std::string> read_whole(const std::filesystem::path& path) {
  auto opened = open_list_file(path);
  if (!opened) return std::unexpected(opened.error());
  return read_opened(std::move(*opened));
}

// Clearing the source's pointer leaves one object to unmap the memory.
FileBytes::FileBytes(FileBytes&& other) noexcept
    : copy_(std::move(other.copy_)),
      mapped_(std::exchange(other.mapped_, nullptr)),
      size_(std::exchange(other.size_, 0)) {}

FileBytes::~FileBytes() {
  if (mapped_ != nullptr) ::munmap(const_cast<char*>(mapped_), size_);
}

jvr_platform::IoResult<FileBytes> map_whole(const std::filesystem::path& path) {
  auto opened = open_list_file(path);
  if (!opened) return std::unexpected(opened.error());
  const off_t size = opened->st.st_size;
  // This also keeps empty files away from mmap, which rejects a length of 0.
  if (size >= kMapAtLeast) {
    // Populated at once: one call maps what the page cache holds instead of a fault per 64 KiB.
    void* at = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ,
                      MAP_PRIVATE | MAP_POPULATE, opened->fd.get(), 0);
    if (at != MAP_FAILED) {
      FileBytes bytes(static_cast<const char*>(at), static_cast<std::size_t>(size));
      struct stat now {};
      // Touching a mapped page beyond the end of a shortened file raises SIGBUS, so a changed size
      // leads to the plain read; leaving this block unmaps the memory. The mapping itself stays
      // valid after the descriptor closes.
      if (::fstat(opened->fd.get(), &now) == 0 && now.st_size == size) return bytes;
    }
  }
  // Mapping does not move the file offset, so this read starts at the first byte.
  auto read = read_opened(std::move(*opened));
  if (!read) return std::unexpected(read.error());
  return FileBytes(std::move(*read));
}

jvr_platform::IoResult<void> plain_private_write(const std::filesystem::path& path,
                                                 std::string_view bytes) {
  return kiln_os::write_own(path, bytes, 0600);
}

std::optional<FileStamp> stamp_of(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  // The seconds are widened before scaling: 5 s and 7 ns become 5000000007.
  return FileStamp{
      st.st_dev, st.st_ino, st.st_size,
      static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

}  // namespace skerrydownloadmanager::store
