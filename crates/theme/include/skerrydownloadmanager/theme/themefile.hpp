#pragma once
// Theme files: TOML, JSON, Base16/Base24 schemes and pywal colour files read into a theme with
// inheritance, the themes folder and its listing, and the followed pywal file.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "skerrydownloadmanager/theme/palette.hpp"

namespace skerrydownloadmanager::themefile {

namespace fs = std::filesystem;

// A file's last-write time and size; equal stamps mean an unchanged file.
struct Stamp {
  fs::file_time_type written;
  std::uintmax_t size = 0;
  bool operator==(const Stamp&) const = default;
};

// The pywal colours file a theme was built from, with its stamp (none when unreadable).
struct Followed {
  fs::path path;
  std::optional<Stamp> stamp;
  bool operator==(const Followed&) const = default;
};

// A loaded theme and the problems met on the way, in the order found.
struct Loaded {
  std::vector<std::string> problems;
  palette::Theme theme;
  bool operator==(const Loaded&) const = default;
};

using LoadResult = std::expected<Loaded, std::string>;

struct Read {
  LoadResult loaded;
  std::optional<Followed> pywal;
};

// A path of an existing file loads that file from its own folder; anything else is a theme id
// looked up in the themes folder.
Read read(std::string_view path_or_id);

// One theme by id from `folder` (depth 0 for the first call); the pywal file used, directly or
// through inheritance, lands in `follow`.
LoadResult load_in(const fs::path& folder, std::string_view id, int depth,
                   std::optional<Followed>& follow);

// Reads a theme's icon folder into an icon set named after the theme; false when the folder
// holds no icon the program knows. The program sets it, as the icon sets live above this
// layer; without one, icon folders are not read.
using IconFolderReader =
    std::function<bool(const std::string& id, const fs::path& folder, bool all_svgs_mono)>;
void set_icon_folder_reader(IconFolderReader reader);

// A built-in theme from its embedded text; any fault gives the plain classic theme.
palette::Theme builtin(std::string_view id, std::string_view text);
// The same build with its problems kept, for checking the embedded texts.
LoadResult builtin_loaded(std::string_view id, std::string_view text);

// An embedded theme file.
struct EmbeddedFile {
  std::string_view id;
  std::string_view text;
};
// The eight embedded theme files in built-in order.
std::span<const EmbeddedFile> embedded();

// A file's text as a key table; the extension chooses the form and the path names the file
// in messages. Contrast fixes of a mapped scheme go to `problems` when given.
std::expected<nlohmann::json, std::string> read_value(const fs::path& path, std::string_view text,
                                                      std::vector<std::string>* problems = nullptr);

// Apply one table to a theme being built.
void seeds(const nlohmann::json& value, palette::Theme& theme, std::vector<std::string>& problems);
void sizes(const nlohmann::json& value, palette::Theme& theme, std::vector<std::string>& problems);
void colors(std::string_view section, const nlohmann::json& value, palette::Palette& palette,
            std::vector<std::string>& problems);
// Every key of a theme's table on top of `theme` (seeds, contrast, then keys in byte order).
void apply(const nlohmann::json& table, palette::Theme& theme, std::vector<std::string>& problems);

// theme.toml, else theme.json, inside a folder.
std::optional<fs::path> folder_file(const fs::path& folder);
// The stem of a file whose extension is toml, json, yaml or yml (any case).
std::optional<std::string> theme_id(const fs::path& path);
std::optional<Stamp> stamp(const fs::path& path);

// The themes folder of the data folder; none without a data folder.
std::optional<fs::path> dir();
// colors.json of the first usable of $PYWAL_CACHE_DIR, $XDG_CACHE_HOME/wal, $HOME/.cache/wal
// and the profile folder's .cache/wal.
std::optional<fs::path> pywal_file();

// One row of the theme list.
struct Entry {
  std::string id;
  std::string name;
  std::optional<fs::path> path;  // none for the built-ins
  bool operator==(const Entry&) const = default;
};

// The built-ins, then pywal, then the folder's themes by id.
std::vector<Entry> list_in(const std::optional<fs::path>& folder,
                           const std::optional<fs::path>& pywal);

// A name's letters and digits lower-cased, other runs as one "-"; empty without any letter or
// digit.
std::string name_stem(std::string_view name);
// A free file-name stem for a theme added to `folder`: the name's stem, else the source file's,
// with "-2", "-3"… added until it is not empty, not a built-in id, "native" or "pywal", and no
// theme of the folder has it.
std::string file_name_of(std::string_view name, std::string_view source_stem,
                         const std::optional<fs::path>& folder);

// Adds a theme file (toml, json, yaml or yml) to the themes folder: copied unchanged under a
// free id that no built-in or other theme holds, and kept only when it loads. The id, or the
// sentence that says why not. The same file added again is the theme it became before.
std::expected<std::string, std::string> add(const fs::path& path);
std::expected<std::string, std::string> add_in(const fs::path& folder, const fs::path& path);

// The process-wide followed pywal file.
void follow_pywal(std::optional<Followed> followed);
std::optional<Followed> following_pywal();
// A new stamp for the followed file after a failed re-read, so it is tried again only when it
// changes again.
void pywal_seen_as(std::optional<Stamp> stamp);

}  // namespace skerrydownloadmanager::themefile
