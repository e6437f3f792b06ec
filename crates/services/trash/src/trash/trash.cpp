// Moving a file into the home trash: the .trashinfo record first, made exclusively so that two
// files of one name never share it, then the rename.
#include "skerrydownloadmanager/trash/trash.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>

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

std::expected<fs::path, std::error_code> move_to_trash(const fs::path& file,
                                                       const fs::path& trash) {
  std::error_code ec;
  const fs::path full = fs::absolute(file, ec);
  if (ec) return std::unexpected(ec);
  fs::create_directories(trash / "files", ec);
  if (!ec) fs::create_directories(trash / "info", ec);
  if (ec) return std::unexpected(ec);

  const std::string record =
      "[Trash Info]\nPath=" + escaped(full.string()) + "\nDeletionDate=" + local_now() + "\n";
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

std::error_code discard_file(const fs::path& file) {
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(file, ec))) return {};
  if (const auto trash = home_trash()) {
    if (move_to_trash(file, *trash)) return {};
  }
  // No trash takes it (another file system, no home): it is deleted as before.
  fs::remove(file, ec);
  return ec;
}

}  // namespace skerrydownloadmanager::trash
