#pragma once
// What a file-type icon stands for, and the names it is known by in the built-in set and in a
// theme's icon set.

#include <compare>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace skerrydownloadmanager::fileicons {

struct What {
  enum class Kind : std::uint8_t { Folder, FolderOpen, File };
  Kind kind = Kind::File;
  std::optional<std::string> extension;  // files only, lower-case

  static What folder() { return {Kind::Folder, {}}; }
  static What folder_open() { return {Kind::FolderOpen, {}}; }
  // By the name's last path component; a bare name or a whole path.
  static What file(std::string_view name);

  // "Folder", "FolderOpen", "File" or "File(ext)".
  std::string debug_text() const;
  auto operator<=>(const What&) const = default;
};

// The extension of the last path component, lower-cased: none for a leading or trailing dot
// and for more than 16 characters.
std::optional<std::string> extension_of(std::string_view name);

// The freedesktop icon name of the built-in set.
std::string_view tango_name(const What& what);
// The id asked of a theme's icon set.
std::string_view theme_icon_id(const What& what);

// A built-in picture: its address and its bytes.
struct Source {
  std::string uri;
  std::span<const std::uint8_t> bytes;
};
// 16 → the 16-pixel PNG, 32 → the 32-pixel PNG, else the SVG; an unknown name gives the set's
// first icon.
Source tango_source(std::string_view icon_name, std::uint32_t pixels);

// The built-in set's files, in set order, as the build embeds them.
struct EmbeddedIcon {
  std::string_view name;
  std::span<const std::uint8_t> png16, png32, svg;
};
std::span<const EmbeddedIcon> embedded_icons();

}  // namespace skerrydownloadmanager::fileicons
