#pragma once
// The `native` theme: the system's accent colour, or its high-contrast colours.

#include "skerrydownloadmanager/theme/lookwatch.hpp"
#include "skerrydownloadmanager/theme/palette.hpp"

namespace skerrydownloadmanager::native {

// The system look without `dark`, after the environment overrides.
struct System {
  std::optional<palette::Colour> accent;
  std::array<palette::Colour, 6> shades{};
  std::optional<lookwatch::HighContrast> high_contrast;
  bool contrast = false;
  bool operator==(const System&) const = default;
};

// JVR_NATIVE_ACCENT (a colour: the accent with six derived shades) and JVR_NATIVE_CONTRAST
// ("1": treat as high contrast) over a reading.
System with_overrides(const lookwatch::SystemLook& look);
// Three lighter and three darker shades of an accent, as the system makes them.
std::array<palette::Colour, 6> accent_shades(palette::Colour accent);

palette::Theme theme(const System& system);
// Sets the accent roles of one palette from accent `a`.
void with_accent(palette::Palette& palette, palette::Colour a, bool dark);

}  // namespace skerrydownloadmanager::native
