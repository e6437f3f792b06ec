/*
 * Draws the picture of a row from one of three sources: an embedded image looked up by name, a
 * themed icon with an embedded image behind it, or a file icon chosen by extension. paint_in
 * settles the target square first, mirrored if need be, then hands it to the painter that fits the
 * icon's variant.
 */
#include "skerrydownloadmanager/chrome/shell_icons.hpp"

#include <algorithm>
#include <array>

#include "chrome/silk_images.hpp"
#include "skerrydownloadmanager/fileicons/paint.hpp"
#include "skerrydownloadmanager/themeicons/paint.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"

namespace skerrydownloadmanager::chrome {

std::optional<ImageSource> silk(std::string_view name) {
  const auto images = silk_images();
  const auto it =
      std::ranges::find_if(images, [&](const SilkImage& image) { return image.name == name; });
  if (it == images.end()) return std::nullopt;
  return ImageSource{it->uri, it->bytes};
}

void paint_image(tk::Ui& ui, tk::Images& images, const ImageSource& source, tk::Rect rect) {
  themeicons::paint_image(ui, images, source.uri, source.bytes, rect);
}

float ShellIcons::side() const {
  return std::holds_alternative<LargeFile>(icon) ? 32.0f : 16.0f;
}

namespace {

// A name that matches no embedded image draws nothing and reports nothing.
void paint_builtin(tk::Ui& ui, tk::Images& images, std::string_view name, tk::Rect rect) {
  if (const auto source = silk(name)) paint_image(ui, images, *source, rect);
}

// Only the extension matters to the lookup, so a made-up file name carries it: "zip" becomes
// "x.zip", and an empty extension becomes plain "file".
void paint_file(tk::Ui& ui, tk::Images& images, std::string_view extension, tk::Rect rect) {
  const std::string name = extension.empty() ? std::string("file") : "x." + std::string(extension);
  fileicons::paint(ui, images, fileicons::What::file(name), rect);
}

}  // namespace

// The axis value is the sum of a point and its mirror image. With a sum of 400, x = 10 and a side
// of 16, the square spans 374 to 390 instead of 10 to 26.
tk::Rect ShellIcons::square(float x, float y) const {
  const float s = side();
  if (const auto sum = winui::axis()) return {{*sum - (x + s), y}, {*sum - x, y + s}};
  return {{x, y}, {x + s, y + s}};
}

void ShellIcons::paint_in(tk::Ui& ui, tk::Images& images, ShellIcons icon, float x, float y) {
  const tk::Rect rect = icon.square(x, y);
  std::visit(
      [&](const auto& v) {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, Builtin>) {
          paint_builtin(ui, images, v.name, rect);
        } else if constexpr (std::is_same_v<V, Theme>) {
          // The fallback goes into the same square, and only when the theme painter returns false.
          if (!themeicons::paint(ui, images, v.key, rect))
            paint_builtin(ui, images, v.fallback, rect);
        } else {
          paint_file(ui, images, v.extension, rect);
        }
      },
      icon.icon);
}

}  // namespace skerrydownloadmanager::chrome
