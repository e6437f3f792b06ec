#pragma once
// Icon sets: the small pictures a theme brings for its toolbar, categories, statuses, file
// types and title bar, by key and pixel size, and the registry of sets by name.

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace skerrydownloadmanager::themeicons {

using Bytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// Every key an icon set may hold; files named otherwise are ignored.
extern const std::array<std::string_view, 53> KEYS;

// The pixel sizes a set is drawn at, smallest first.
inline constexpr std::array<std::uint32_t, 4> kSizes{16, 24, 32, 48};

struct File {
  enum class Kind : std::uint8_t { Svg, Png };
  Bytes bytes;
  Kind kind = Kind::Png;
  bool mono = false;  // recoloured to the theme's colour
};

class Set {
 public:
  struct Input {
    std::uint32_t size;
    std::string name;
    Bytes bytes;
  };
  // Files named "<key>.svg", ".png", "-symbolic.svg" or "-symbolic.png" (extension in any
  // case); with `all_svgs_mono` every SVG is recoloured.
  static Set from_files(std::span<const Input> files, bool all_svgs_mono);

  const File* find(std::string_view key, std::uint32_t size) const;
  bool empty() const { return files_.empty(); }

 private:
  std::map<std::pair<std::string, std::uint32_t>, File, std::less<>> files_;
};

// The file for a wanted edge of `px` physical pixels: the first size whose picture may be
// drawn that big (an SVG up to a quarter over its size, a PNG a sixteenth), else the largest.
struct Chosen {
  std::uint32_t size;
  const File* file;
};
std::optional<Chosen> choose(const Set& set, std::string_view key, float px);

// Neutral pixels (channel spread under 25) made white, alpha kept; the input when it is not
// a readable PNG.
Bytes whitened(const Bytes& png);

// A one-colour SVG in `colour` ("#rrggbb"): neutral and named black, white and grey colours
// replaced, coloured ones kept, and a fill on the root element when it has none.
std::string recoloured(std::string_view svg, std::string_view colour);

// Reads the folder's "16", "24", "32" and "48" subfolders into a set registered as `name`;
// false, registering nothing, when no file of a known key is there.
bool load_folder(const std::string& name, const std::filesystem::path& folder, bool all_svgs_mono);

// Makes the theme reader read each theme's icon folder with `load_folder`.
void read_theme_icon_folders();

// The registered set of that name.
std::shared_ptr<const Set> find_set(std::string_view name);
void register_set(std::string name, std::shared_ptr<const Set> set);

}  // namespace skerrydownloadmanager::themeicons
