// Loading a theme by id or by path, with inheritance.

#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

#include "cat.hpp"
#include "kiln_os/regular_file.hpp"
#include "skerrydownloadmanager/theme/themefile.hpp"
#include "toml_value.hpp"

namespace skerrydownloadmanager::themefile {

namespace {

using Json = nlohmann::json;

constexpr int kMaxDepth = 8;

struct IconFolders {
  std::mutex mutex;
  IconFolderReader reader;
};

IconFolders& icon_folders() {
  static IconFolders folders;
  return folders;
}

// A theme without an icon-set key whose folder brings an "icons" folder gets that folder's
// set: "<id>/icons" beside "<id>.toml", or "icons" beside a folder's own theme file.
void read_icon_folder(const Json& table, const fs::path& file, std::string_view id, Loaded& out) {
  if (table.contains("icon-set")) return;
  const auto name = file.filename();
  const fs::path icons = name == "theme.toml" || name == "theme.json"
                             ? file.parent_path() / "icons"
                             : file.parent_path() / std::string(id) / "icons";
  std::error_code ec;
  if (!fs::is_directory(icons, ec)) return;
  IconFolderReader reader;
  {
    auto& folders = icon_folders();
    std::lock_guard lock(folders.mutex);
    reader = folders.reader;
  }
  if (!reader) return;
  const auto mono = table.find("icon-mono");
  const bool all_mono = mono != table.end() && mono->is_boolean() && mono->get<bool>();
  if (reader(std::string(id), icons, all_mono))
    out.theme.icon_set = std::string(id);
  else
    out.problems.push_back("icons: no icon JVR knows in the folder");
}

// The file's `name` text, else its id.
std::string name_of(const Json& table, std::string_view id) {
  const auto name = table.find("name");
  return name != table.end() && name->is_string() ? name->get<std::string>() : std::string(id);
}

// Far above any theme's colours and names.
constexpr std::size_t kMaxThemeBytes = std::size_t{1} << 20;

std::expected<std::string, std::string> read_text(const fs::path& path) {
  auto text = kiln_os::read_regular(path, kMaxThemeBytes);
  if (!text) return std::unexpected(cat(path.string(), ": ", text.error().message));
  return std::move(*text);
}

// An id that may be joined to a folder: one file-name component. Anything else would reach
// files outside the themes folder.
bool plain_id(std::string_view id) {
  return !id.empty() && id != "." && id != ".." &&
         id.find_first_of("/\\") == std::string_view::npos &&
         id.find('\0') == std::string_view::npos;
}

std::optional<fs::path> find_file(const fs::path& folder, std::string_view id) {
  // No folder means no data folder: only built-ins and pywal are found.
  if (folder.empty()) return std::nullopt;
  std::error_code ec;
  for (const char* ext : {".toml", ".json", ".yaml", ".yml"}) {
    const fs::path file = folder / (std::string(id) + ext);
    if (fs::is_regular_file(file, ec)) return file;
  }
  return folder_file(folder / std::string(id));
}

// A file's theme: its parent first, then the file's own keys on top.
LoadResult load_file(const fs::path& folder, std::string_view id, const fs::path& file, int depth,
                     std::optional<Followed>& follow) {
  auto text = read_text(file);
  if (!text) return std::unexpected(text.error());
  Loaded out;
  auto table = read_value(file, *text, &out.problems);
  if (!table) return std::unexpected(table.error());
  if (!table->is_object()) return std::unexpected(cat(id, ": a theme is a table of keys"));

  std::string parent_id = "classic";
  if (const auto inherits = table->find("inherits"); inherits != table->end()) {
    if (!inherits->is_string()) return std::unexpected(cat(id, ": inherits names a theme"));
    parent_id = inherits->get<std::string>();
    if (parent_id == id) return std::unexpected(cat(id, ": a theme can't inherit itself"));
  }
  auto parent = load_in(folder, parent_id, depth + 1, follow);
  if (!parent) return parent;

  out.theme = std::move(parent->theme);
  out.theme.id = std::string(id);
  out.theme.name = name_of(*table, id);
  // This file's own problems, kept apart so none is taken for a repeat of its parent's.
  apply(*table, out.theme, out.problems);
  read_icon_folder(*table, file, id, out);
  parent->problems.insert(parent->problems.end(), out.problems.begin(), out.problems.end());
  out.problems = std::move(parent->problems);
  return out;
}

}  // namespace

void set_icon_folder_reader(IconFolderReader reader) {
  auto& folders = icon_folders();
  std::lock_guard lock(folders.mutex);
  folders.reader = std::move(reader);
}

std::optional<fs::path> folder_file(const fs::path& folder) {
  std::error_code ec;
  for (const char* name : {"theme.toml", "theme.json"}) {
    if (fs::is_regular_file(folder / name, ec)) return folder / name;
  }
  return std::nullopt;
}

std::optional<Stamp> stamp(const fs::path& path) {
  std::error_code ec;
  const auto written = fs::last_write_time(path, ec);
  if (ec) return std::nullopt;
  const auto size = fs::file_size(path, ec);
  if (ec) return std::nullopt;
  return Stamp{written, size};
}

LoadResult load_in(const fs::path& folder, std::string_view id, int depth,
                   std::optional<Followed>& follow) {
  if (const auto* b = palette::builtin(id)) return Loaded{{}, *b};
  if (depth > kMaxDepth) return std::unexpected(cat(id, ": too many themes inherit one another"));
  if (!plain_id(id)) return std::unexpected(cat(id, ": no such theme"));
  auto file = find_file(folder, id);
  if (!file && id == "pywal") {
    std::error_code ec;
    if (auto p = pywal_file(); p && fs::is_regular_file(*p, ec)) {
      follow = Followed{*p, stamp(*p)};
      file = p;
    }
  }
  if (!file) return std::unexpected(cat(id, ": no such theme"));
  return load_file(folder, id, *file, depth, follow);
}

Read read(std::string_view path_or_id) {
  Read out{std::unexpected(std::string()), std::nullopt};
  const fs::path path(path_or_id);
  std::error_code ec;
  if (fs::is_regular_file(path, ec)) {
    const auto id = theme_id(path);
    if (!id) {
      out.loaded = std::unexpected(cat(path.string(), ": not a .toml or .json file"));
      return out;
    }
    if (const auto* b = palette::builtin(*id)) {
      out.loaded = Loaded{{}, *b};
      return out;
    }
    // The picked file itself, even when another form of the same id lies beside it; its
    // parents come from its own folder.
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    out.loaded = load_file(folder, *id, path, 0, out.pywal);
    return out;
  }
  out.loaded = load_in(dir().value_or(fs::path()), path_or_id, 0, out.pywal);
  return out;
}

LoadResult builtin_loaded(std::string_view id, std::string_view text) {
  auto table = detail::toml_value(text);
  if (!table) return std::unexpected(table.error());
  if (!table->is_object()) return std::unexpected(cat(id, ": a theme is a table of keys"));
  if (const auto inherits = table->find("inherits");
      inherits != table->end() && (*inherits != "classic" || id == "classic")) {
    return std::unexpected(cat(id, ": a built-in theme inherits only classic"));
  }
  Loaded out{{}, palette::classic()};
  out.theme.id = std::string(id);
  out.theme.name = name_of(*table, id);
  apply(*table, out.theme, out.problems);
  return out;
}

palette::Theme builtin(std::string_view id, std::string_view text) {
  auto loaded = builtin_loaded(id, text);
  return loaded ? std::move(loaded->theme) : palette::classic();
}

}  // namespace skerrydownloadmanager::themefile
