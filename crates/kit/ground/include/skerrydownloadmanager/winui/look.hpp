#pragma once
// The theme the kit paints with: the program's current theme in the variant in use.

#include "skerrydownloadmanager/theme/palette.hpp"

namespace skerrydownloadmanager::winui {

struct Look {
  const palette::Theme* theme = nullptr;
  bool dark = false;

  const palette::Palette& palette() const { return dark ? theme->dark : theme->light; }
};

Look look();

}  // namespace skerrydownloadmanager::winui
