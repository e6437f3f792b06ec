/*
 * Writes premultiplied colours as hex text and reads them back, dividing alpha out on the way to
 * text and multiplying it in again on the way back.
 */
#include <algorithm>
#include <cmath>
#include <string>

#include "colour_text.hpp"
#include "kiln_text/hex.hpp"
#include "skerrydownloadmanager/theme/palette.hpp"

namespace skerrydownloadmanager::palette {

namespace {

std::uint8_t unmultiply(std::uint8_t c, std::uint8_t alpha) {
  if (alpha == 0 || alpha == 255) return c;
  // 60 at alpha 160 gives 95.625 + 0.5, cut to 96. The clamp covers channels larger than their
  // alpha.
  const float v = std::trunc(static_cast<float>(c) * (255.0f / static_cast<float>(alpha)) + 0.5f);
  return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
}

}  // namespace

std::string to_hex(Colour c) {
  std::string out = "#";
  auto put = [&](std::uint8_t v) { kiln_text::append_hex(out, v); };
  put(unmultiply(c.r, c.a));
  put(unmultiply(c.g, c.a));
  put(unmultiply(c.b, c.a));
  if (c.a != 255) put(c.a);
  return out;
}

std::optional<Colour> parse_hex(std::string_view text) {
  return detail::digits_to_colour(detail::strip_colour_text(text));
}

}  // namespace skerrydownloadmanager::palette
