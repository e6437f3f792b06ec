#pragma once
// Painting icons: a picture by address stretched over a rectangle, and a set's icon in the
// theme's text colour.

#include <span>
#include <string_view>

#include "jvr_toolkit/geometry.hpp"
#include "jvr_toolkit/images.hpp"
#include "jvr_toolkit/ui.hpp"
#include "jvr_toolkit/visuals.hpp"

namespace skerrydownloadmanager::themeicons {

// Hands the bytes to `images` the first time the address is seen, asks for the picture at
// the rectangle's size in pixels and, once it is ready, paints it stretched over `rect`
// (points) times `tint`. Nothing is painted while it loads.
void paint_image(tk::Ui& ui, tk::Images& images, std::string_view uri,
                 std::span<const std::uint8_t> bytes, tk::Rect rect,
                 tk::Colour tint = {255, 255, 255, 255});

// The current theme's icon `key` in its `text` colour; false when the theme names no set or
// its set lacks the key.
bool paint(tk::Ui& ui, tk::Images& images, std::string_view key, tk::Rect rect);

}  // namespace skerrydownloadmanager::themeicons
