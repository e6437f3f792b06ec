/*
 * Finds and decodes the icon for a file extension or a folder, using the shared MIME tables and
 * icon themes below the data folders. The constructor reads the tables once, from places_:
 * extensions to MIME types, MIME types to icon names, and the chain of themes with their size
 * folders. icon() then turns the request into a list of names, best first, and offers them to each
 * theme in turn through from_theme(), which reads the image files at that moment and hands them to
 * the decoder. The lookups are const and leave the tables as the constructor built them.
 */
#include "jvr_platform/file_icons.hpp"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <sstream>

#include "desktop/shared_file.hpp"
#include "file_icons/ini.hpp"

namespace jvr_platform {
namespace {

namespace fs = std::filesystem;

// The longest side from_theme() accepts from the decoder; a larger image is skipped.
constexpr std::uint32_t kMaxSide = 1024;

// Changes ASCII letters only, whatever the locale, so the bytes of UTF-8 names stay intact.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Keeps empty pieces: "a::b" gives "a", "" and "b", and an empty text gives one empty piece, so
// the result has at least one element. The pieces are views into s and must not outlive its text.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  while (true) {
    const auto at = s.find(sep);
    out.push_back(s.substr(0, at));
    if (at == std::string_view::npos) return out;
    s.remove_prefix(at + 1);
  }
}

// The tables are read on the window's thread as it opens: what stands in the place of one must
// neither hold it nor fill the memory.
std::optional<std::vector<std::uint8_t>> read_bytes(const fs::path& path) {
  const auto text = desktop::read_shared(path);
  if (!text) return std::nullopt;
  return std::vector<std::uint8_t>(text->begin(), text->end());
}

// A file that cannot be read counts as an empty one, so a missing table is no error.
std::vector<std::string> read_lines(const fs::path& path) {
  std::vector<std::string> out;
  std::istringstream in(desktop::read_shared(path).value_or(std::string()));
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line.front() != '#') out.push_back(std::move(line));
  return out;
}

// "*.ext" with nothing to expand in "ext"; other globs can never match "file.<ext>".
std::optional<std::string_view> simple_suffix(std::string_view glob) {
  if (!glob.starts_with("*.") || glob.size() == 2) return std::nullopt;
  const auto ext = glob.substr(2);
  // "*.png" gives "png", while "*.tar.gz" is refused for its second dot, since callers look up
  // only the part after the last one.
  if (ext.find_first_of("*?[].") != std::string_view::npos) return std::nullopt;
  return ext;
}

// The fallback serves for a missing key, a value that does not start with a number and one too
// large for stoul.
std::uint32_t number(const std::map<std::string, std::string, std::less<>>& keys,
                     std::string_view key, std::uint32_t fallback) {
  const auto it = keys.find(key);
  if (it == keys.end()) return fallback;
  try {
    return static_cast<std::uint32_t>(std::stoul(it->second));
  } catch (...) {
    return fallback;
  }
}

// Every drawn pixel lies in the top-left `side` square: a small icon padded onto a big canvas.
bool padded_into(const IconImage& big, std::uint32_t side) {
  for (std::uint32_t y = 0; y < big.side; ++y)
    for (std::uint32_t x = 0; x < big.side; ++x)
      if (big.rgba[(std::size_t(y) * big.side + x) * 4 + 3] != 0 && (y >= side || x >= side))
        return false;
  return true;
}

}  // namespace

FileIconPlaces FileIconPlaces::from_environment() {
  FileIconPlaces places;
  // The user's folder goes in first, so it comes before the system's wherever the first folder
  // wins. A variable that is set but empty counts as unset.
  if (const char* home = std::getenv("XDG_DATA_HOME"); home && *home)
    places.data_dirs.emplace_back(home);
  else if (const char* user = std::getenv("HOME"); user && *user)
    places.data_dirs.push_back(fs::path(user) / ".local/share");
  const char* dirs = std::getenv("XDG_DATA_DIRS");
  for (auto dir : split(dirs && *dirs ? dirs : "/usr/local/share:/usr/share", ':'))
    if (!dir.empty()) places.data_dirs.emplace_back(dir);
  places.theme = "Adwaita";
  return places;
}

FileIcons::FileIcons(FileIconPlaces places, IconDecoder decode)
    : places_(std::move(places)), decode_(std::move(decode)) {
  read_mime_tables();
  read_themes();
}

void FileIcons::read_mime_tables() {
  // The first folder that names a key wins, as with every XDG data folder list.
  for (const auto& dir : places_.data_dirs) {
    for (const auto& line : read_lines(dir / "mime/globs2")) {
      // Fields are weight, type, glob and optional flags, as in "50:image/png:*.png".
      const auto fields = split(line, ':');
      if (fields.size() < 3) continue;
      const auto ext = simple_suffix(fields[2]);
      if (!ext) continue;
      int weight = 50;
      try {
        weight = std::stoi(std::string(fields[0]));
      } catch (...) {
        continue;
      }
      // A glob flagged "cs" goes into the case-sensitive table with its spelling kept; the others
      // are stored in lower case, as glob_type() looks them up.
      const bool exact = fields.size() > 3 && std::ranges::count(split(fields[3], ','), "cs") > 0;
      auto& table = exact ? exact_globs_ : globs_;
      const std::string key = exact ? std::string(*ext) : lower(*ext);
      const auto it = table.find(key);
      // The first entry stays on equal weights only: a heavier glob replaces it even from a later
      // folder.
      if (it == table.end() || it->second.weight < weight)
        table.insert_or_assign(key, Glob{weight, std::string(fields[1])});
    }
    for (auto [file, table] :
         {std::pair{"mime/icons", &icons_}, {"mime/generic-icons", &generic_icons_}})
      for (const auto& line : read_lines(dir / file)) {
        const auto at = line.find(':');
        if (at == std::string::npos || at == 0 || at + 1 == line.size()) continue;
        // try_emplace leaves an existing key alone, which is what lets the earlier folder win.
        table->try_emplace(line.substr(0, at), line.substr(at + 1));
      }
  }
}

void FileIcons::read_themes() {
  std::vector<std::string> queue{places_.theme};
  std::set<std::string> seen;
  // Themes are visited breadth first, parents joining the end of the queue. If the queue runs out
  // before "hicolor" was seen, the loop takes one more turn to try it.
  for (std::size_t i = 0; i < queue.size() || !seen.contains("hicolor"); ++i) {
    const std::string name = i < queue.size() ? queue[i] : "hicolor";
    // The seen set ends loops of themes that inherit each other. Names with a slash, "." and ".."
    // would lead out of the icons folder.
    if (!seen.insert(name).second || name.empty() || name.find('/') != std::string::npos ||
        name == "." || name == "..")
      continue;
    Theme theme;
    std::optional<Ini> index;
    for (const auto& dir : places_.data_dirs) {
      const fs::path root = dir / "icons" / name;
      std::error_code ec;
      if (!fs::is_directory(root, ec)) continue;
      // A theme may be spread over several data folders: all its roots are kept for the file
      // search, but only the first readable index.theme describes it.
      theme.roots.push_back(root);
      if (!index) index = read_ini(root / "index.theme");
    }
    // Without an index the theme is left out, and its parents are unknown.
    if (!index) continue;
    const auto head = index->find("Icon Theme");
    if (head == index->end()) continue;
    if (const auto d = head->second.find("Directories"); d != head->second.end())
      for (auto sub : split(d->second, ',')) {
        const auto section = index->find(sub);
        if (sub.empty() || section == index->end()) continue;
        const auto& keys = section->second;
        if (number(keys, "Scale", 1) != 1) continue;
        Dir entry;
        entry.path = std::string(sub);
        entry.size = number(keys, "Size", 0);
        // A folder without a usable Size cannot be ranked against the others.
        if (entry.size == 0) continue;
        const auto type = keys.find("Type");
        entry.scalable = type != keys.end() && type->second == "Scalable";
        entry.min_size = number(keys, "MinSize", entry.size);
        entry.max_size = number(keys, "MaxSize", entry.size);
        theme.dirs.push_back(std::move(entry));
      }
    if (const auto p = head->second.find("Inherits"); p != head->second.end())
      for (auto parent : split(p->second, ','))
        if (!parent.empty()) queue.emplace_back(parent);
    themes_.push_back(std::move(theme));
  }
}

// On equal weights the case-sensitive match stays; the lower-case table must be strictly heavier
// to replace it.
std::optional<std::string> FileIcons::glob_type(std::string_view extension) const {
  const Glob* best = nullptr;
  if (const auto it = exact_globs_.find(extension); it != exact_globs_.end()) best = &it->second;
  if (const auto it = globs_.find(lower(extension));
      it != globs_.end() && (!best || it->second.weight > best->weight))
    best = &it->second;
  if (!best || extension.empty()) return std::nullopt;
  return best->mime;
}

std::string FileIcons::mime_type(std::string_view extension) const {
  return glob_type(extension).value_or("application/octet-stream");
}

// Names run from the most specific to the most general, without duplicates. For "image/png" with
// no entry in either icon table they are "image-png" and "image-x-generic".
std::vector<std::string> FileIcons::icon_names(const FileIconAsk& what) const {
  if (what.kind == FileIconKind::Folder) return {"folder"};
  if (what.kind == FileIconKind::FolderOpen) return {"folder-open", "folder"};
  const std::string mime = mime_type(what.extension.value_or(""));
  std::vector<std::string> names;
  auto add = [&names](std::string name) {
    if (!name.empty() && std::ranges::find(names, name) == names.end())
      names.push_back(std::move(name));
  };
  if (const auto it = icons_.find(mime); it != icons_.end()) add(it->second);
  std::string dashed = mime;
  std::ranges::replace(dashed, '/', '-');
  add(dashed);
  if (const auto it = generic_icons_.find(mime); it != generic_icons_.end()) add(it->second);
  add(mime.substr(0, mime.find('/')) + "-x-generic");
  return names;
}

// Collects at most one file for each side, then decodes from the smallest up until one reaches the
// wanted size. When none does, the largest usable one is returned, so the result may be smaller or
// larger than asked.
std::optional<IconImage> FileIcons::from_theme(const Theme& theme, std::string_view name,
                                               std::uint32_t size) const {
  struct Candidate {
    std::uint32_t side;
    fs::path file;
  };
  std::vector<Candidate> found;
  for (const auto& dir : theme.dirs) {
    // A scalable folder offers the wanted size within its limits: 64 asked of a 16 to 48 folder
    // gives 48. The inner max keeps the bounds in order when MaxSize is below MinSize, which
    // clamp() does not allow.
    const std::uint32_t side =
        dir.scalable ? std::clamp(size, dir.min_size, std::max(dir.min_size, dir.max_size))
                     : dir.size;
    // The folder listed first keeps a size: index.theme's order is the theme's preference.
    if (std::ranges::any_of(found, [side](const Candidate& c) { return c.side == side; })) continue;
    for (const auto& root : theme.roots)
      for (const char* ext : {".png", ".svg"}) {
        fs::path file = root / dir.path / (std::string(name) + ext);
        std::error_code ec;
        // Once this folder has given a file, the remaining extensions and roots are passed over,
        // so the earlier root wins, and PNG before SVG within a root.
        if (found.size() && found.back().side == side) break;
        if (fs::is_regular_file(file, ec)) found.push_back({side, std::move(file)});
      }
  }
  std::ranges::stable_sort(found, {}, &Candidate::side);
  std::optional<IconImage> held;
  for (const auto& candidate : found) {
    // With sides 16, 32 and 48 and a size of 24, the 16 is decoded, then replaced by the 32, and
    // the 48 is never read.
    if (held && held->side >= size) break;
    const auto bytes = read_bytes(candidate.file);
    if (!bytes) continue;
    auto image = decode_(*bytes, candidate.side);
    // padded_into() indexes the pixels by side, so the buffer must hold exactly four bytes for
    // each pixel.
    if (!image || image->side == 0 || image->side > kMaxSide ||
        image->rgba.size() != std::size_t(image->side) * image->side * 4)
      continue;
    // A bigger canvas around the same small drawing adds no detail, so the smaller image is kept.
    if (held && padded_into(*image, held->side)) break;
    held = std::move(image);
  }
  return held;
}

std::optional<IconImage> FileIcons::icon(const FileIconAsk& what, std::uint32_t size) const {
  if (size == 0) return std::nullopt;
  // Each theme of the chain offers all the names before its parent is asked.
  const auto names = icon_names(what);
  for (const auto& theme : themes_)
    for (const auto& name : names)
      if (auto image = from_theme(theme, name, size)) return image;
  return std::nullopt;
}

}  // namespace jvr_platform
