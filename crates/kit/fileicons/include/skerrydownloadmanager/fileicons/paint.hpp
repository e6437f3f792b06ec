#pragma once
// Painting a file's or a folder's icon: the theme's icon set first, then the desktop's icon
// from the cache, then the built-in one.

#include "jvr_toolkit/geometry.hpp"
#include "jvr_toolkit/images.hpp"
#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/fileicons/what.hpp"

namespace skerrydownloadmanager::fileicons {

// Into `rect` (points), its edges rounded to whole pixels.
void paint(tk::Ui& ui, tk::Images& images, const What& what, tk::Rect rect);
// Into the square from (x, y) with sides `size`; mirrored across `axis` when given (a
// right-to-left layout).
void paint_at(tk::Ui& ui, tk::Images& images, const What& what, float x, float y, float size,
              std::optional<float> axis = std::nullopt);

// The square's span across a right-to-left layout's axis.
tk::Rect mirrored(float x, float y, float size, float axis);

}  // namespace skerrydownloadmanager::fileicons
