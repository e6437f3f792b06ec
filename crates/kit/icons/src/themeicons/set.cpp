/*
 * Builds icon sets from named files, chooses a file for a wanted size and keeps the sets by name.
 * Compiled-in files and theme folders both go through Set::from_files, which applies the naming
 * rules and settles which of several files for one key and size stays. The registry is filled with
 * the built-in sets on first use; after that a mutex guards it, and sets are shared as const, so
 * readers need no lock once they hold one.
 */
#include "skerrydownloadmanager/themeicons/set.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "kiln_os/regular_file.hpp"
#include "skerrydownloadmanager/theme/themefile.hpp"
#include "themeicons/embedded.hpp"

namespace skerrydownloadmanager::themeicons {
namespace {

// 256 KiB, passed to the reader as the limit for one icon file.
constexpr std::uintmax_t kMaxFolderFile = 262'144;
constexpr std::string_view kSymbolic = "-symbolic";

// Changes ASCII letters only, so the result does not depend on the locale.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The compiled-in sets in registry order; "metro" draws every picture in one colour.
constexpr std::pair<std::string_view, bool> kBuiltinSets[] = {
    {"metro", true}, {"adwaita", false}, {"breeze", false},
    {"luna", false}, {"aero", false},    {"aqua", false},
};

// The constructor copies each embedded file into a shared buffer, the form from_files takes, and
// keeps the files' order, which matters where two compete for one slot.
struct Registry {
  Registry() {
    const auto files = embedded_set_files();
    for (const auto& [name, all_svgs_mono] : kBuiltinSets) {
      std::vector<Set::Input> inputs;
      for (const EmbeddedFile& f : files)
        if (f.set == name)
          inputs.push_back(
              {f.size, std::string(f.name),
               std::make_shared<const std::vector<std::uint8_t>>(f.bytes.begin(), f.bytes.end())});
      sets.emplace(std::string(name),
                   std::make_shared<const Set>(Set::from_files(inputs, all_svgs_mono)));
    }
  }
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<const Set>, std::less<>> sets;
};

// Built by the first caller, with other threads waiting until it is complete. The built-in sets
// are therefore in place before a set is registered and cannot overwrite it.
Registry& registry() {
  static Registry the_registry;
  return the_registry;
}

std::optional<std::vector<std::uint8_t>> read_small_file(const std::filesystem::path& path) {
  const auto text = kiln_os::read_own(path, static_cast<std::size_t>(kMaxFolderFile));
  if (!text) return std::nullopt;
  return std::vector<std::uint8_t>(text->begin(), text->end());
}

// The files of one size folder by name with the extension lower-cased: a file's extension
// may be written in capitals, its key part may not.
std::map<std::string, std::filesystem::path> folder_files(const std::filesystem::path& dir) {
  std::map<std::string, std::filesystem::path> out;
  std::error_code ec;
  // A missing or unreadable folder sets the error code and yields an empty map instead of
  // throwing.
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const auto dot = name.rfind('.');
    if (dot == std::string::npos) continue;
    // "tb-stop.SVG" is listed as "tb-stop.svg". If both spellings exist, the one the directory
    // yields first is kept.
    out.try_emplace(name.substr(0, dot) + lower(name.substr(dot)), it->path());
  }
  return out;
}

}  // namespace

const std::array<std::string_view, 53> KEYS{
    "tb-add-url",
    "tb-add-torrent",
    "tb-resume",
    "tb-stop",
    "tb-stop-all",
    "tb-delete",
    "tb-delete-completed",
    "tb-options",
    "tb-scheduler",
    "tb-start-queue",
    "tb-stop-queue",
    "cat-all",
    "cat-compressed",
    "cat-documents",
    "cat-music",
    "cat-programs",
    "cat-video",
    "cat-torrents",
    "cat-unfinished",
    "cat-finished",
    "cat-queues",
    "cat-folder",
    "cat-folder-open",
    "misc-emblem-ok",
    "misc-up",
    "misc-down",
    "misc-remove",
    "ft-generic",
    "ft-archive",
    "ft-audio",
    "ft-video",
    "ft-image",
    "ft-document",
    "ft-pdf",
    "ft-spreadsheet",
    "ft-presentation",
    "ft-text",
    "ft-code",
    "ft-executable",
    "ft-disk-image",
    "ft-font",
    "ft-torrent",
    "st-complete",
    "st-downloading",
    "st-paused",
    "st-queued",
    "st-error",
    "st-seeding",
    "ui-minimize",
    "ui-maximize",
    "ui-restore",
    "ui-close",
    "ui-to-tray",
};

// The order of the input matters: a later file for the same key and size replaces an earlier one,
// except where a colour file would replace a mono one.
Set Set::from_files(std::span<const Input> files, bool all_svgs_mono) {
  Set set;
  for (const auto& input : files) {
    const auto dot = input.name.rfind('.');
    if (dot == std::string::npos) continue;
    const std::string ext = lower(std::string_view(input.name).substr(dot + 1));
    if (ext != "svg" && ext != "png") continue;
    std::string_view stem = std::string_view(input.name).substr(0, dot);
    const bool symbolic = stem.size() >= kSymbolic.size() && stem.ends_with(kSymbolic);
    // "tb-stop-symbolic.svg" fills the slot of "tb-stop", marked as mono.
    if (symbolic) stem.remove_suffix(kSymbolic.size());
    if (std::ranges::find(KEYS, stem) == KEYS.end()) continue;
    File file;
    if (ext == "svg") {
      file = {input.bytes, File::Kind::Svg, symbolic || all_svgs_mono};
    } else {
      // A tint multiplies the picture, so a symbolic PNG has to be white to come out in the
      // theme's colour. The all_svgs_mono flag does not touch PNGs.
      file = {symbolic ? whitened(input.bytes) : input.bytes, File::Kind::Png, symbolic};
    }
    // Inserts a copy, since the file is still needed below when the slot is taken.
    auto [it, added] = set.files_.try_emplace({std::string(stem), input.size}, file);
    // A recolourable drawing is kept against a later colour one; else the later file wins.
    if (!added && !(it->second.mono && !file.mono)) it->second = std::move(file);
  }
  return set;
}

// Matches the exact size only. The pointer belongs to the set, so the caller must keep the set
// alive while using it.
const File* Set::find(std::string_view key, std::uint32_t size) const {
  const auto it = files_.find(std::pair{std::string(key), size});
  return it == files_.end() ? nullptr : &it->second;
}

// For 20 pixels a 16-pixel SVG will do, as 16 * 1.25 = 20, but a PNG reaches only 17 and the
// search moves on to 24. For 64 pixels nothing is big enough and the largest size found remains.
// The result is empty only when the set has the key at none of the sizes.
std::optional<Chosen> choose(const Set& set, std::string_view key, float px) {
  std::optional<Chosen> chosen;
  for (const auto size : kSizes) {
    const File* file = set.find(key, size);
    if (!file) continue;
    chosen = Chosen{size, file};
    const float factor = file->kind == File::Kind::Svg ? 1.25f : 1.0625f;
    if (float(size) * factor >= px) break;
  }
  return chosen;
}

bool load_folder(const std::string& name, const std::filesystem::path& folder, bool all_svgs_mono) {
  std::vector<Set::Input> files;
  for (const auto size : kSizes) {
    const auto present = folder_files(folder / std::to_string(size));
    for (const auto key : KEYS)
      for (const char* suffix : {"-symbolic.svg", "-symbolic.png", ".svg", ".png"}) {
        std::string file_name = std::string(key) + suffix;
        const auto it = present.find(file_name);
        if (it == present.end()) continue;
        auto bytes = read_small_file(it->second);
        // A file that cannot be read is skipped, and the rest of the folder still counts.
        if (!bytes) continue;
        files.push_back({size, std::move(file_name),
                         std::make_shared<const std::vector<std::uint8_t>>(std::move(*bytes))});
      }
  }
  // Returns before registering, so a set already known by this name is not replaced by an empty
  // one.
  if (files.empty()) return false;
  register_set(name, std::make_shared<const Set>(Set::from_files(files, all_svgs_mono)));
  return true;
}

void read_theme_icon_folders() {
  themefile::set_icon_folder_reader(load_folder);
}

// The shared pointer keeps the set alive for the caller even if another is registered under the
// name meanwhile.
std::shared_ptr<const Set> find_set(std::string_view name) {
  auto& reg = registry();
  std::lock_guard lock(reg.mutex);
  const auto it = reg.sets.find(name);
  return it == reg.sets.end() ? nullptr : it->second;
}

void register_set(std::string name, std::shared_ptr<const Set> set) {
  auto& reg = registry();
  std::lock_guard lock(reg.mutex);
  // Replaces a set of the same name, built-in ones included.
  reg.sets.insert_or_assign(std::move(name), std::move(set));
}

}  // namespace skerrydownloadmanager::themeicons
