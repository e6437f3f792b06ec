#include "jvr_platform/known_folders.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "kiln_os/regular_file.hpp"

namespace jvr_platform {
namespace {

std::optional<std::filesystem::path> home() {
  if (const char* h = std::getenv("HOME"); h != nullptr && *h == '/')
    return std::filesystem::path(h);
  if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir && *pw->pw_dir == '/') {
    return std::filesystem::path(pw->pw_dir);
  }
  return std::nullopt;
}

// XDG variables count only when they hold an absolute path.
std::optional<std::filesystem::path> xdg(const char* var) {
  if (const char* v = std::getenv(var); v != nullptr && *v == '/') return std::filesystem::path(v);
  return std::nullopt;
}

std::optional<std::filesystem::path> under_home(const char* var, const char* fallback) {
  if (auto p = xdg(var)) return p;
  if (auto h = home()) return *h / fallback;
  return std::nullopt;
}

// user-dirs.dirs holds lines such as XDG_DOWNLOAD_DIR="$HOME/Downloads".
std::optional<std::filesystem::path> user_dir(std::string_view key,
                                              const std::filesystem::path& h) {
  auto config = under_home("XDG_CONFIG_HOME", ".config");
  if (!config) return std::nullopt;
  // A FIFO or a device in the file's place must not hold the start.
  std::istringstream in(
      kiln_os::read_regular(*config / "user-dirs.dirs", kiln_os::bound::kRecord).value_or(""));
  std::string line;
  while (std::getline(in, line)) {
    if (!line.starts_with(key) || line.size() <= key.size() || line[key.size()] != '=') continue;
    std::string value = line.substr(key.size() + 1);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    if (value.starts_with("$HOME"))
      return h / std::filesystem::path(value.substr(5)).relative_path();
    if (value.starts_with("/")) return std::filesystem::path(value);
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> in_user_dirs(std::string_view key, const char* fallback) {
  auto h = home();
  if (!h) return std::nullopt;
  if (auto d = user_dir(key, *h)) return d;
  return *h / fallback;
}

}  // namespace

std::optional<std::filesystem::path> known_folder(KnownFolder folder) {
  switch (folder) {
    case KnownFolder::RoamingAppData:
      return under_home("XDG_DATA_HOME", ".local/share");
    case KnownFolder::LocalAppData:
      return under_home("XDG_STATE_HOME", ".local/state");
    case KnownFolder::Downloads:
      return in_user_dirs("XDG_DOWNLOAD_DIR", "Downloads");
    case KnownFolder::Profile:
      return home();
    case KnownFolder::Desktop:
      return in_user_dirs("XDG_DESKTOP_DIR", "Desktop");
    case KnownFolder::Documents:
      return in_user_dirs("XDG_DOCUMENTS_DIR", "Documents");
  }
  return std::nullopt;
}

}  // namespace jvr_platform
