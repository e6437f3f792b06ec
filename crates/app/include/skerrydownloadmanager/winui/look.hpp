#pragma once
// The theme the kit paints with. It stands in for the program's current theme: the classic
// theme until a window chooses another.

#include "skerrydownloadmanager/theme/palette.hpp"

namespace skerrydownloadmanager::winui {

struct Look {
  const palette::Theme* theme = nullptr;
  bool dark = false;

  const palette::Palette& palette() const { return dark ? theme->dark : theme->light; }
};

// The current look: the classic theme in its light colours unless `set_look` chose another.
Look look();
// UI thread only; the theme must outlive its use.
void set_look(Look look);

}  // namespace skerrydownloadmanager::winui
