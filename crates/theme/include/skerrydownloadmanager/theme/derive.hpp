#pragma once
// Colour derivation: a whole palette from a few seed colours, in the OKLab space, with text
// kept readable by WCAG contrast ratios.

#include <cstdint>
#include <optional>

#include "skerrydownloadmanager/theme/palette.hpp"

namespace skerrydownloadmanager::derive {

using palette::Colour;
using palette::Palette;

struct Lab {
  float l = 0;
  float a = 0;
  float b = 0;
};

// The seeds of one variant; without a selection seed the derived accent serves.
struct Seeds {
  std::optional<Colour> selection;
  Colour background;
  Colour surface;
  Colour header;
  Colour text;
  Colour accent;
  Colour error;
  Colour warning;
  Colour success;
  bool operator==(const Seeds&) const = default;
};

// A whole palette (flags, ramps and every role) from the seeds.
Palette derive(const Seeds& seeds);
// The high-contrast pass: edges in the text colour, greyed text kept readable.
void strengthen(Palette& palette);

// a moved towards b by t in OKLab; t outside 0..1 extrapolates, clamped on the way back.
Colour mix(Colour a, Colour b, float t);
// OKLab lightness plus d, clamped to 0..1.
Colour shade(Colour c, float d);
// A colour near fg whose contrast with bg reaches ratio: fg stepped in OKLab lightness, or
// black or white when 100 steps don't reach it.
Colour readable(Colour fg, Colour bg, float ratio);
// WCAG 2.x relative luminance; alpha is ignored.
float luminance(Colour c);
// (lighter + 0.05) / (darker + 0.05).
float contrast(Colour a, Colour b);
// Black or white, whichever contrasts more with c (black on a tie).
Colour black_or_white(Colour c);

Lab lab(Colour c);
Colour rgb_of(Lab lab);
std::uint8_t to_srgb(float linear);
// The colour's channels premultiplied by alpha / 255, rounded to nearest.
Colour with_alpha(Colour c, std::uint8_t alpha);

}  // namespace skerrydownloadmanager::derive
