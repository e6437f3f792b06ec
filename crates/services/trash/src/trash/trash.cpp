// Moving a file into a trash: the .trashinfo record first, made exclusively so that two files
// of one name never share it, then the rename.
#include "skerrydownloadmanager/trash/trash.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>
#include <utility>

#include "kiln_text/hex.hpp"

namespace skerrydownloadmanager::trash {
namespace {

namespace fs = std::filesystem;

constexpr int kMaxNames = 10'000;

// Percent-escapes what a URI path may not hold; "/" stays.
std::string escaped(const std::string& path) {
  std::string out;
  for (const unsigned char c : path) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      kiln_text::append_hex(out, c, kiln_text::HexCase::upper);
    }
  }
  return out;
}

std::string local_now() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &parts);
  return text;
}

std::error_code last_error() {
  return {errno, std::generic_category()};
}

std::optional<dev_t> device_of(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
  return info.st_dev;
}

// The top of the file system that holds the path: the last folder upwards on its device.
std::optional<fs::path> top_of(const fs::path& full) {
  const auto device = device_of(full);
  if (!device) return std::nullopt;
  fs::path top = full.parent_path();
  while (top.has_relative_path()) {
    const fs::path up = top.parent_path();
    if (device_of(up) != device) break;
    top = up;
  }
  return top;
}

// $top/.Trash/$uid, when the administrator made $top/.Trash for everyone: a real folder (no
// link) with the sticky bit, so that nobody takes another's files out.
std::optional<fs::path> shared_trash(const fs::path& top) {
  struct stat info {};
  const fs::path shared = top / ".Trash";
  if (::lstat(shared.c_str(), &info) != 0) return std::nullopt;
  if (!S_ISDIR(info.st_mode) || (info.st_mode & S_ISVTX) == 0) return std::nullopt;
  const fs::path own = shared / std::to_string(::getuid());
  if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  if (::lstat(own.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
    return std::nullopt;
  return own;
}

// $top/.Trash-$uid, made for the user alone when missing; one that is a link or another
// user's is not used.
std::optional<fs::path> own_trash(const fs::path& top) {
  const fs::path own = top / (".Trash-" + std::to_string(::getuid()));
  if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  struct stat info {};
  if (::lstat(own.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
    return std::nullopt;
  return own;
}

std::string record_path(const fs::path& full, const std::optional<fs::path>& top) {
  if (!top) return full.string();
  return full.lexically_relative(*top).string();
}

}  // namespace

std::optional<fs::path> home_trash() {
  if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && *data == '/') {
    return fs::path(data) / "Trash";
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
    return fs::path(home) / ".local" / "share" / "Trash";
  }
  return std::nullopt;
}

std::expected<fs::path, std::error_code> move_to_trash(const fs::path& file, const fs::path& trash,
                                                       const std::optional<fs::path>& top) {
  std::error_code ec;
  const fs::path full = fs::absolute(file, ec);
  if (ec) return std::unexpected(ec);
  fs::create_directories(trash / "files", ec);
  if (!ec) fs::create_directories(trash / "info", ec);
  if (ec) return std::unexpected(ec);

  const std::string record = "[Trash Info]\nPath=" + escaped(record_path(full, top)) +
                             "\nDeletionDate=" + local_now() + "\n";
  const std::string base = full.filename().string();
  for (int n = 1; n <= kMaxNames; ++n) {
    const std::string name = n == 1 ? base : base + "." + std::to_string(n);
    const fs::path info = trash / "info" / (name + ".trashinfo");
    const int fd = ::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return std::unexpected(last_error());
    }
    const bool written =
        ::write(fd, record.data(), record.size()) == static_cast<ssize_t>(record.size());
    const std::error_code write_error = written ? std::error_code{} : last_error();
    ::close(fd);
    const fs::path target = trash / "files" / name;
    if (!written) {
      fs::remove(info, ec);
      return std::unexpected(write_error);
    }
    // A name the info record holds may still be taken in files/ by a trash tool's leftovers.
    if (fs::exists(fs::symlink_status(target, ec))) {
      fs::remove(info, ec);
      continue;
    }
    fs::rename(full, target, ec);
    if (ec) {
      std::error_code ignored;
      fs::remove(info, ignored);
      return std::unexpected(ec);
    }
    return target;
  }
  return std::unexpected(std::make_error_code(std::errc::file_exists));
}

Bins::Top* Bins::top_for(const fs::path& full, dev_t device) {
  auto [at, fresh] = tops_.try_emplace(device);
  if (fresh) {
    if (auto top = top_of(full)) at->second = Top{*top, shared_trash(*top), std::nullopt};
  }
  if (!at->second) return nullptr;
  // A file system seen through another mount point (a bind mount) has a top of its own there.
  const fs::path inside = full.lexically_relative(at->second->top);
  if (inside.empty() || *inside.begin() == "..") {
    const auto top = top_of(full);
    if (!top) return nullptr;
    at->second = Top{*top, shared_trash(*top), std::nullopt};
  }
  return &*at->second;
}

std::expected<fs::path, std::error_code> Bins::put(const fs::path& file) {
  std::error_code ec;
  const fs::path full = fs::absolute(file, ec);
  if (ec) return std::unexpected(ec);
  const auto device = device_of(full);
  if (!device) return std::unexpected(last_error());
  if (!std::exchange(home_looked_up_, true)) {
    home_ = home_trash();
    // The trash may not be made yet: the folder it will be made in tells its file system.
    for (fs::path at = home_.value_or(fs::path()); !at.empty(); at = at.parent_path()) {
      struct stat info {};
      if (::stat(at.c_str(), &info) == 0) {
        home_device_ = info.st_dev;
        break;
      }
      if (at == at.parent_path()) break;
    }
  }
  std::error_code failed = std::make_error_code(std::errc::no_such_file_or_directory);
  // A file of another file system would only have its record written there and taken back.
  if (home_ && (!home_device_ || *home_device_ == *device)) {
    auto moved = move_to_trash(full, *home_);
    if (moved) return moved;
    failed = moved.error();
    // Only another file system sends the file elsewhere; any other failure stays the answer.
    if (failed != std::errc::cross_device_link) return std::unexpected(failed);
  }
  Top* top = top_for(full, *device);
  if (!top) return std::unexpected(last_error());
  if (top->shared) {
    auto moved = move_to_trash(full, *top->shared, top->top);
    if (moved) return moved;
    failed = moved.error();
  }
  if (!top->own) top->own = own_trash(top->top);
  if (*top->own) {
    auto moved = move_to_trash(full, **top->own, top->top);
    if (moved) return moved;
    failed = moved.error();
  }
  return std::unexpected(failed);
}

std::expected<Gone, std::error_code> Bins::discard(const fs::path& file) {
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(file, ec))) return Gone::Missing;
  if (put(file)) return Gone::Trashed;
  // No trash takes it (a read-only top, no home): it is deleted.
  fs::remove(file, ec);
  if (ec) return std::unexpected(ec);
  return Gone::Deleted;
}

std::expected<fs::path, std::error_code> to_a_trash(const fs::path& file) {
  return Bins{}.put(file);
}

std::expected<Gone, std::error_code> discard(const fs::path& file) {
  return Bins{}.discard(file);
}

std::error_code discard_file(const fs::path& file) {
  const auto gone = discard(file);
  return gone ? std::error_code{} : gone.error();
}

}  // namespace skerrydownloadmanager::trash
