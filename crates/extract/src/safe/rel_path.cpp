/*
 * Checks and cleans the names of archive entries and finds free names for files. rel_path() builds
 * a relative path piece by piece or gives the reason for refusing it; numbered_name() forms the
 * alternatives that numbered() tries on disk.
 */
#include <sys/stat.h>

#include "jvr_engine/naming/sanitize.hpp"
#include "jvr_extract/safe.hpp"

namespace jvr_extract::safe {

std::expected<std::filesystem::path, std::string_view> rel_path(std::string_view name,
                                                                std::uint64_t max_depth) {
  if (!name.empty() && (name.front() == '/' || name.front() == '\\')) {
    return std::unexpected(kAbsolute);
  }
  std::filesystem::path result;
  std::uint64_t count = 0;
  std::size_t start = 0;
  // Both slashes separate, and empty pieces and "." are dropped without counting towards the
  // depth: "a//./b" has two components.
  while (start <= name.size()) {
    const std::size_t end = std::min(name.find_first_of("/\\", start), name.size());
    const std::string_view piece = name.substr(start, end - start);
    start = end + 1;
    if (piece.empty() || piece == ".") continue;
    if (piece == "..") return std::unexpected(kOutside);
    if (piece.find(':') != std::string_view::npos) return std::unexpected(kDriveOrStream);
    result /= jvr_engine::naming::sanitize(piece);
    if (++count > max_depth) return std::unexpected(kTooDeep);
  }
  if (count == 0) return std::unexpected(kEmptyName);
  // Checked again on the finished path, because sanitize() ran after the tests above and a rooted
  // piece would have replaced what came before it.
  for (const auto& part : result) {
    if (part.empty() || part == "." || part == ".." || part.has_root_path()) {
      return std::unexpected(kNotPlain);
    }
  }
  return result;
}

// The number goes before the last extension: "a.tar.gz" with 2 gives "a.tar (2).gz". A leading dot
// starts no extension, so ".conf" with 1 becomes ".conf (1)".
std::string numbered_name(std::string_view name, std::uint64_t n) {
  const std::size_t dot = name.rfind('.');
  const bool has_ext = dot != std::string_view::npos && dot != 0;
  const std::string_view stem = has_ext ? name.substr(0, dot) : name;
  const std::string_view ext = has_ext ? name.substr(dot) : std::string_view();
  std::string out(stem);
  out += " (";
  out += std::to_string(n);
  out += ')';
  out += ext;
  return out;
}

std::filesystem::path numbered(const std::filesystem::path& path) {
  const std::string name = path.filename().native();
  for (std::uint64_t n = 1;; ++n) {
    std::filesystem::path candidate = path.parent_path() / numbered_name(name, n);
    struct stat st {};
    // lstat also sees dangling links, so their names count as taken.
    if (::lstat(candidate.c_str(), &st) != 0 && errno == ENOENT) return candidate;
  }
}

}  // namespace jvr_extract::safe
