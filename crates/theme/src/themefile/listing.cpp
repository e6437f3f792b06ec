// The themes folder, the pywal colours file and the theme list.

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "jvr_platform/data_dir.hpp"
#include "kiln_os/regular_file.hpp"
#include "skerrydownloadmanager/theme/themefile.hpp"
#include "text.hpp"

namespace skerrydownloadmanager::themefile {

namespace {

std::optional<std::string> env(const char* name) {
  const char* v = std::getenv(name);
  // A variable set to nothing counts as unset, so pywal_file goes on to its next choice.
  if (v == nullptr || *v == '\0') return std::nullopt;
  return std::string(v);
}

// The user's profile folder as the system records it.
std::optional<fs::path> profile_dir() {
  const passwd* pw = ::getpwuid(::getuid());
  // getpwuid returns null when the user has no entry. Its record lies in storage that a later call
  // may overwrite, so the folder is copied out at once.
  if (pw == nullptr || pw->pw_dir == nullptr || *pw->pw_dir == '\0') return std::nullopt;
  return fs::path(pw->pw_dir);
}

// Every failure falls back to the id, so a damaged theme file still appears in the list instead of
// breaking it.
std::string name_in_file(const fs::path& path, const std::string& id) {
  // A theme file is a few kilobytes; whatever is not one shows by its id.
  const auto text = kiln_os::read_regular(path, std::size_t{1} << 20);
  if (!text) return id;
  const auto value = read_value(path, *text);
  if (!value || !value->is_object()) return id;
  const auto name = value->find("name");
  return name != value->end() && name->is_string() ? name->get<std::string>() : id;
}

struct Pair {
  std::string id;
  fs::path path;
  // Compares id first, then path, which gives folder_pairs its sort order.
  auto operator<=>(const Pair&) const = default;
};

std::vector<Pair> folder_pairs(const fs::path& folder) {
  std::vector<Pair> pairs;
  std::error_code ec;
  // The error_code forms don't throw. A folder that is absent or can't be opened simply yields no
  // pairs.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& path = it->path();
    // A subfolder counts only if it holds a theme file, and its id is the folder's name. A loose
    // file's id comes from theme_id.
    if (it->is_directory(ec)) {
      const std::string name = path.filename().string();
      if (!detail::valid_utf8(name)) continue;
      if (auto file = folder_file(path)) pairs.push_back({name, *file});
    } else if (auto id = theme_id(path)) {
      pairs.push_back({*id, path});
    }
  }
  // Directory iteration has no set order, so sorting keeps the list the same from run to run and
  // puts equal ids side by side.
  std::ranges::sort(pairs);
  return pairs;
}

}  // namespace

std::optional<fs::path> dir() {
  const auto data = jvr_platform::data_dir();
  if (!data) return std::nullopt;
  return *data / "themes";
}

// The first variable that is set decides, even if no file lies there. PYWAL_CACHE_DIR is the
// folder itself, while the others need wal added below the cache folder.
std::optional<fs::path> pywal_file() {
  if (auto d = env("PYWAL_CACHE_DIR")) return fs::path(*d) / "colors.json";
  if (auto d = env("XDG_CACHE_HOME")) return fs::path(*d) / "wal" / "colors.json";
  if (auto d = env("HOME")) return fs::path(*d) / ".cache" / "wal" / "colors.json";
  if (auto d = profile_dir()) return *d / ".cache" / "wal" / "colors.json";
  return std::nullopt;
}

std::vector<Entry> list_in(const std::optional<fs::path>& folder,
                           const std::optional<fs::path>& pywal) {
  std::vector<Entry> out;
  for (const auto& t : palette::builtins())
    out.push_back({t.id, t.name, std::nullopt});
  const std::vector<Pair> pairs = folder ? folder_pairs(*folder) : std::vector<Pair>{};
  std::error_code ec;
  // A theme called pywal in the folder takes the place of the cache file, just as load_in searches
  // the folder first.
  if (pywal && fs::is_regular_file(*pywal, ec) &&
      std::ranges::none_of(pairs, [](const Pair& p) { return p.id == "pywal"; })) {
    out.push_back({"pywal", "pywal", *pywal});
  }
  for (const auto& pair : pairs) {
    // An id already in the list is passed over, so a file can't replace a built-in theme, and of
    // two files with one id the first in sort order stays.
    if (pair.id == "native" ||
        std::ranges::any_of(out, [&](const Entry& e) { return e.id == pair.id; })) {
      continue;
    }
    out.push_back({pair.id, name_in_file(pair.path, pair.id), pair.path});
  }
  return out;
}

std::string file_name_of(std::string_view name, std::string_view source_stem,
                         const std::optional<fs::path>& folder) {
  std::string base = name_stem(name);
  if (base.empty()) base = name_stem(source_stem);
  const std::vector<Pair> pairs = folder ? folder_pairs(*folder) : std::vector<Pair>{};
  auto free = [&](const std::string& stem) {
    // An empty stem never counts as free, so the result can't be empty even when neither name
    // yields a base.
    return !stem.empty() && palette::builtin(stem) == nullptr && stem != "native" &&
           stem != "pywal" &&
           std::ranges::none_of(pairs, [&](const Pair& p) { return p.id == stem; });
  };
  std::string stem = base;
  // Counting starts at 2: if nord is held the next try is nord-2, then nord-3. Each try is built
  // from base, so suffixes don't pile up.
  for (int n = 2; !free(stem); ++n)
    stem = base + "-" + std::to_string(n);
  return stem;
}

}  // namespace skerrydownloadmanager::themefile
