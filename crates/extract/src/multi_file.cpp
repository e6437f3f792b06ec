/*
 * Presents numbered volume files as one continuous stream. open() works out the list of paths,
 * opens them in order and adds their sizes into total_. read() and seek() then share pos_, an
 * offset into the joined data: seek() changes it without touching a file, and read() turns it into
 * a volume and an offset inside that volume.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "jvr_extract/volumes.hpp"
#include "kiln_os/regular_file.hpp"

namespace jvr_extract::volumes {
namespace {

constexpr std::uint32_t kHighestVolume = 999;
constexpr std::uint32_t kProbeGap = 10;

// A volume's name: the prefix and the number in at least three digits.
std::string volume_name(const std::string& prefix, std::uint32_t n) {
  std::string digits = std::to_string(n);
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  return prefix + digits;
}

bool present(const std::filesystem::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

std::expected<MultiFile, MultiFile::OpenError> MultiFile::open(const std::filesystem::path& path) {
  const std::string name = path.filename().native();
  std::vector<std::filesystem::path> paths;
  const bool digits_tail = name.size() > 3 && std::all_of(name.end() - 3, name.end(), [](char c) {
                             return static_cast<unsigned char>(c) < 0x80;
                           });
  if (!digits_tail) {
    paths.push_back(path);
  } else {
    // The last three characters are cut off, so "a.7z.001" gives the prefix "a.7z." and
    // volume_name() puts the numbers back.
    const std::string prefix = name.substr(0, name.size() - 3);
    const std::filesystem::path folder = path.parent_path();
    std::uint32_t count = 1;
    // count is the highest number found so far, and gaps don't end the search at once. With 3 the
    // last one found, 4 to 14 are probed, and an absent 14 stops it.
    for (std::uint32_t n = 2; n <= kHighestVolume; ++n) {
      if (present(folder / volume_name(prefix, n))) {
        count = n;
      } else if (n > count + kProbeGap) {
        break;
      }
    }
    // Numbers inside a gap are listed too. With 1, 2, 3 and 5 present, 4 is listed, fails to open
    // below and is returned as Missing{4}.
    for (std::uint32_t n = 1; n <= count; ++n) {
      paths.push_back(folder / volume_name(prefix, n));
    }
  }
  MultiFile joined;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    auto opened = kiln_os::open_regular(paths[i]);
    if (!opened) {
      if (opened.error().is(std::errc::no_such_file_or_directory))
        return std::unexpected(Missing{static_cast<std::uint32_t>(i + 1)});
      return std::unexpected(std::move(opened.error()));
    }
    // The descriptor's number is taken before its owner moves into volume, which keeps it open for
    // fstat.
    const int fd = opened->fd.get();
    Volume volume{std::move(opened->fd), 0};
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::unexpected(kiln_os::IoError::last_os_error());
    volume.size = static_cast<std::uint64_t>(st.st_size);
    joined.total_ += volume.size;
    joined.files_.push_back(std::move(volume));
  }
  return joined;
}

// One call reads from a single volume, so a result shorter than the buffer doesn't mean the end; 0
// does, unless the buffer was empty. With volumes of 100 and 50 bytes and pos_ at 120, the second
// is read at offset 20, for at most 30 bytes.
kiln_os::IoResult<std::size_t> MultiFile::read(std::span<std::byte> into) {
  std::uint64_t start = 0;
  for (const Volume& volume : files_) {
    if (pos_ < start + volume.size) {
      const std::uint64_t inside = pos_ - start;
      const std::size_t want =
          static_cast<std::size_t>(std::min<std::uint64_t>(into.size(), volume.size - inside));
      for (;;) {
        // pread leaves the descriptor's own offset alone, so pos_ is the sole position to keep
        // right.
        const ssize_t n = ::pread(volume.fd.get(), into.data(), want, static_cast<off_t>(inside));
        if (n >= 0) {
          pos_ += static_cast<std::uint64_t>(n);
          return static_cast<std::size_t>(n);
        }
        if (errno != EINTR) return std::unexpected(kiln_os::IoError::last_os_error());
      }
    }
    start += volume.size;
  }
  return 0;
}

std::uint64_t seek_target(std::uint64_t pos, std::uint64_t total, std::int64_t offset,
                          Whence whence) {
  const std::int64_t base = whence == Whence::Start ? 0
                            : whence == Whence::End ? static_cast<std::int64_t>(total)
                                                    : static_cast<std::int64_t>(pos);
  const std::int64_t to = base + offset;
  // A target before the start becomes 0: position 10 with offset -25 gives 0. One past the end is
  // kept, and read() then returns 0.
  return to < 0 ? 0 : static_cast<std::uint64_t>(to);
}

void MultiFile::seek(std::int64_t offset, Whence whence) {
  pos_ = seek_target(pos_, total_, offset, whence);
}

}  // namespace jvr_extract::volumes
