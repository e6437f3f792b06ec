#pragma once
// The small icons of lists, trees and dialog rows: the built-in images, the theme's icon set
// and the file-type icons, as one value a row model holds.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "jvr_toolkit/geometry.hpp"
#include "jvr_toolkit/images.hpp"
#include "jvr_toolkit/ui.hpp"

namespace skerrydownloadmanager::chrome {

// A built-in image: its address and its PNG bytes, both for the life of the process.
struct ImageSource {
  std::string_view uri;
  std::span<const std::uint8_t> bytes;
};

// The built-in 16-pixel image of that name (compared exactly); none for any other name.
std::optional<ImageSource> silk(std::string_view name);

// Paints the image stretched over `rect` (points) once it is loaded; nothing meanwhile.
void paint_image(tk::Ui& ui, tk::Images& images, const ImageSource& source, tk::Rect rect);

struct ShellIcons {
  struct SmallFile {
    std::string extension;
  };
  struct LargeFile {
    std::string extension;
  };
  struct Builtin {
    std::string name;
  };
  struct Theme {
    std::string key;       // asked of the theme's icon set
    std::string fallback;  // the built-in image when the set lacks it
  };
  std::variant<SmallFile, LargeFile, Builtin, Theme> icon;

  // The square's side: 32 for a large file icon, else 16.
  float side() const;
  // The square from (x, y) as painted: across the mirror sum on a mirrored surface.
  tk::Rect square(float x, float y) const;
  // Paints into `square(x, y)`.
  static void paint_in(tk::Ui& ui, tk::Images& images, ShellIcons icon, float x, float y);
};

}  // namespace skerrydownloadmanager::chrome
