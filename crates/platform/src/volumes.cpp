/*
 * Tells how much space a folder's volume has left and which file system it is on.
 * file_system_name() resolves the folder to a real path and hands it, with the kernel's mount
 * table, to mount_type(), which picks the mount point lying deepest above that path. mount_type()
 * works on text alone, so it can run on any table given to it. An empty name means that the type
 * could not be found.
 */
#include "jvr_platform/volumes.hpp"

#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>
#include <vector>

namespace jvr_platform {
namespace {

// Mount tables write space, tab, line feed and backslash in names as \ooo.
std::string unescape(std::string_view field) {
  const auto octal = [](char c) { return c >= '0' && c <= '7'; };
  std::string out;
  out.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    // Three octal digits must follow, or the backslash is copied as it stands. For \040 the sum is
    // 0 * 64 + 4 * 8 + 0 = 32, a space.
    if (field[i] == '\\' && i + 3 < field.size() && octal(field[i + 1]) && octal(field[i + 2]) &&
        octal(field[i + 3])) {
      out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                               (field[i + 3] - '0'));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

// Splits at runs of spaces and yields no empty fields. The views point into the caller's text and
// last only as long as it does. Names are still escaped here, so a space within a name can't split
// it.
std::vector<std::string_view> fields(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ')
      ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ')
      ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

// Whole names only: /mnt/a holds /mnt/a/b but not /mnt/ab.
std::optional<std::size_t> holds(const std::filesystem::path& mount_point,
                                 const std::filesystem::path& real) {
  // Counts matched names, the root included: / gives 1 and /mnt/a gives 3, so a larger number
  // means a closer mount point.
  std::size_t depth = 0;
  auto r = real.begin();
  for (const auto& part : mount_point) {
    if (part.empty()) continue;  // the empty last name of a trailing slash
    if (r == real.end() || *r != part) return std::nullopt;
    ++r;
    ++depth;
  }
  return depth;
}

}  // namespace

// Counts the blocks open to unprivileged users, in units of f_frsize: 1000 blocks of 4096 bytes
// give 4,096,000. An interrupted call is repeated.
IoResult<std::uint64_t> free_bytes(const std::filesystem::path& folder) {
  struct statvfs info {};
  int rc = 0;
  do {
    rc = ::statvfs(folder.c_str(), &info);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) return std::unexpected(IoError::last_os_error());
  return static_cast<std::uint64_t>(info.f_bavail) * static_cast<std::uint64_t>(info.f_frsize);
}

std::string mount_type(std::string_view mountinfo, const std::filesystem::path& real) {
  std::string best;
  std::optional<std::size_t> best_depth;
  while (!mountinfo.empty()) {
    // Without a line feed find() gives npos, and min() turns that into the rest of the text. The
    // same bound below keeps remove_prefix within the text when the last line has no line feed.
    const std::size_t end = std::min(mountinfo.find('\n'), mountinfo.size());
    const auto line = fields(mountinfo.substr(0, end));
    mountinfo.remove_prefix(std::min(end + 1, mountinfo.size()));
    // id, parent, device, root, mount point, options, optional fields..., "-", type, source, ...
    if (line.size() < 7) continue;
    // The number of optional fields varies and may be zero, so the type is found from the dash and
    // not by a fixed index. The size check above makes begin() + 6 valid.
    const auto dash = std::find(line.begin() + 6, line.end(), std::string_view("-"));
    if (dash == line.end() || std::next(dash) == line.end()) continue;
    const auto depth = holds(std::filesystem::path(unescape(line[4])), real);
    // On equal depth the later line wins, as a later mount on the same point covers the earlier
    // one. For /mnt/a/b, a line for / has depth 1 and loses to one for /mnt/a with depth 3.
    if (!depth || (best_depth && *depth < *best_depth)) continue;
    best_depth = depth;
    best = unescape(*std::next(dash));
  }
  return best;
}

std::string file_system_name(const std::filesystem::path& folder) {
  std::error_code ec;
  // Symbolic links must be gone before names are compared with mount points. A folder that doesn't
  // exist fails here and gives an empty name.
  const auto real = std::filesystem::canonical(folder, ec);
  if (ec) return {};
  std::ifstream in("/proc/self/mountinfo", std::ios::binary);
  if (!in) return {};
  const std::string table{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return mount_type(table, real);
}

}  // namespace jvr_platform
