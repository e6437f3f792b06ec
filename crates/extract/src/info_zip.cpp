// The parts of an Info-ZIP split set (base.z01, base.z02 ... base.zip), found from its last.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <span>
#include <vector>

#include "jvr_extract/volumes.hpp"
#include "kiln_os/regular_file.hpp"
#include "kiln_os/unique_fd.hpp"

namespace jvr_extract::volumes {
namespace {

// The end record and the longest comment that may follow it.
constexpr std::size_t kEndRecordArea = 22 + 0xFFFF;
constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kZip64LocatorSize = 20;

// Folds from the last byte down, so at[0] ends up lowest: the bytes 03 01 give (1 << 8) | 3 = 259.
// At most four bytes fit the result.
std::uint32_t little(const unsigned char* at, std::size_t bytes) {
  std::uint32_t value = 0;
  for (std::size_t i = bytes; i > 0; --i)
    value = (value << 8) | at[i - 1];
  return value;
}

// pread may hand back less than was asked for, so this goes on from where it stopped. A file that
// ends early counts as a failure, never as a short read.
bool read_at(int fd, std::uint64_t offset, std::span<unsigned char> into) {
  std::size_t done = 0;
  while (done < into.size()) {
    const ssize_t n =
        ::pread(fd, into.data() + done, into.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

// None means the file could not be opened or read; 0 means that no earlier part is declared, also
// for a file without an end record.
std::optional<std::uint32_t> parts_before(const std::filesystem::path& zip) {
  auto opened = kiln_os::open_regular(zip);
  if (!opened) return std::nullopt;
  const kiln_os::UniqueFd file = std::move(opened->fd);
  const int fd = file.get();
  const struct stat st = opened->st;
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (size < kEndRecordSize) return 0;
  const std::uint64_t start = size > kEndRecordArea ? size - kEndRecordArea : 0;
  std::vector<unsigned char> tail(size - start);
  if (!read_at(fd, start, tail)) return std::nullopt;
  // Searches backwards, so the record nearest the end wins. A tail of 100 bytes is tried from
  // offset 78 down to 0; the size check above keeps the subtraction from wrapping.
  for (std::size_t at = tail.size() - kEndRecordSize + 1; at-- > 0;) {
    if (std::memcmp(tail.data() + at, "PK\x05\x06", 4) != 0) continue;
    // Disks are numbered from 0, so the last one's number is also the count of parts before it: 2
    // for base.zip after base.z01 and base.z02. 0xFFFF sends the reader to the ZIP64 locator.
    const std::uint32_t disk = little(tail.data() + at + 4, 2);
    if (disk != 0xFFFF) return disk;
    // A ZIP64 set counts its parts in the locator before the end record.
    if (at < kZip64LocatorSize) return 0;
    const unsigned char* locator = tail.data() + at - kZip64LocatorSize;
    if (std::memcmp(locator, "PK\x06\x07", 4) != 0) return 0;
    // This is a total that includes the last disk, hence one less: 3 disks give 2 parts before.
    const std::uint32_t disks = little(locator + 16, 4);
    return disks > 0 ? disks - 1 : 0;
  }
  return 0;
}

std::filesystem::path info_zip_part(const std::filesystem::path& zip, std::uint32_t n) {
  std::string number = std::to_string(n);
  // Pads to two digits only: 1 becomes "01", while 100 stays "100".
  if (number.size() < 2) number.insert(0, 1, '0');
  const std::string ext = zip.extension().string();
  const bool upper = ext.size() > 1 && ext[1] == 'Z';
  std::filesystem::path first = zip;
  first.replace_extension(std::string(upper ? ".Z" : ".z") + number);
  std::filesystem::path other = zip;
  other.replace_extension(std::string(upper ? ".z" : ".Z") + number);
  struct stat st {};
  // The spelling that follows the archive's own extension is preferred. The other is returned only
  // when it alone exists; with neither there, the caller still gets a name to test.
  if (::lstat(first.c_str(), &st) != 0 && ::lstat(other.c_str(), &st) == 0) return other;
  return first;
}

}  // namespace jvr_extract::volumes
