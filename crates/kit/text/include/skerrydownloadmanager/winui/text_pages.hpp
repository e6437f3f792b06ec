#pragma once
// The widget gallery's pages of fonts and text: what each family draws for the scripts the
// program meets, and the placing, fitting, wrapping and paragraph rules at work.

#include "skerrydownloadmanager/winui/painter.hpp"

namespace skerrydownloadmanager::winui {

// Both paint the painter's clip rectangle, a light or a dark page.
void fonts_page(Painter& p, bool dark);
void text_page(Painter& p, bool dark);

}  // namespace skerrydownloadmanager::winui
