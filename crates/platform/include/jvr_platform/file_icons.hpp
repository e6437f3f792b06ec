#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace jvr_platform {

// What a file-type icon stands for.
enum class FileIconKind : std::uint8_t { Folder, FolderOpen, File };

struct FileIconAsk {
  FileIconKind kind = FileIconKind::File;
  std::optional<std::string> extension;  // lower-case, files only
};

// A square picture: side × side × 4 bytes, rows from the top, straight-alpha RGBA.
struct IconImage {
  std::uint32_t side = 0;
  std::vector<std::uint8_t> rgba;
};

// Turns an icon file's bytes (PNG or SVG) into pixels; an SVG is drawn at `side`. The caller
// hands in the program's decoder so that this layer needs no image library of its own.
using IconDecoder = std::function<std::optional<IconImage>(std::span<const std::uint8_t> bytes,
                                                           std::uint32_t side)>;

// Where the desktop keeps its MIME database and icon themes.
struct FileIconPlaces {
  std::vector<std::filesystem::path> data_dirs;  // each holds mime/ and icons/
  std::string theme;                             // the icon theme's folder name
  // $XDG_DATA_HOME (or ~/.local/share) then $XDG_DATA_DIRS; the theme is "Adwaita".
  static FileIconPlaces from_environment();
};

// The desktop's icon for a file type, found as the file manager would: the MIME type by the
// shared-mime-info globs of a made-up "file.<ext>", its icon names with the generic fall-backs,
// then the freedesktop icon theme and the themes it inherits. Reads the MIME tables once;
// icon() is safe to call from any one thread at a time.
class FileIcons {
 public:
  FileIcons(FileIconPlaces places, IconDecoder decode);

  // The icon at the smallest size that is at least `size`, else the largest there is; none
  // when no theme has any of the names.
  std::optional<IconImage> icon(const FileIconAsk& what, std::uint32_t size) const;

  // The MIME type of "file.<ext>": the heaviest matching glob; "application/octet-stream"
  // when none matches.
  std::string mime_type(std::string_view extension) const;
  // The same, none when no glob matches.
  std::optional<std::string> glob_type(std::string_view extension) const;
  const FileIconPlaces& places() const { return places_; }
  // The icon names to try, best first.
  std::vector<std::string> icon_names(const FileIconAsk& what) const;

 private:
  struct Glob {
    int weight = 0;
    std::string mime;
  };
  struct Dir {
    std::string path;
    std::uint32_t size = 0;
    std::uint32_t min_size = 0;
    std::uint32_t max_size = 0;
    bool scalable = false;
  };
  struct Theme {
    std::vector<std::filesystem::path> roots;  // every base folder holding the theme
    std::vector<Dir> dirs;                     // in index.theme order
  };

  void read_mime_tables();
  void read_themes();
  std::optional<IconImage> from_theme(const Theme& theme, std::string_view name,
                                      std::uint32_t size) const;

  FileIconPlaces places_;
  IconDecoder decode_;
  std::map<std::string, Glob, std::less<>> globs_;         // by extension, case-folded
  std::map<std::string, Glob, std::less<>> exact_globs_;   // case-sensitive ones
  std::map<std::string, std::string, std::less<>> icons_;  // MIME type → icon name
  std::map<std::string, std::string, std::less<>> generic_icons_;
  std::vector<Theme> themes_;  // the theme, then what it inherits, hicolor last
};

}  // namespace jvr_platform
