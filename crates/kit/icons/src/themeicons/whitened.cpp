/*
 * Prepares a PNG for tinting by turning its near-grey pixels white and leaving alpha as it was,
 * then encodes it again. A null pointer, undecodable data or a failed encode gives back the very
 * pointer passed in.
 */
#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>

#include "skerrydownloadmanager/themeicons/set.hpp"

namespace skerrydownloadmanager::themeicons {

Bytes whitened(const Bytes& png) {
  if (!png) return png;
  int w = 0, h = 0, channels = 0;
  stbi_uc* pixels =
      stbi_load_from_memory(png->data(), static_cast<int>(png->size()), &w, &h, &channels, 4);
  if (!pixels) return png;
  for (std::size_t i = 0; i < std::size_t(w) * std::size_t(h) * 4; i += 4) {
    // The channel spread decides: 40, 44, 50 differ by 10 and turn white; 250, 0, 0 differ by 250
    // and stay.
    const auto [lo, hi] = std::minmax({pixels[i], pixels[i + 1], pixels[i + 2]});
    // Grey pixels take the tint later; coloured ones keep their colour.
    if (hi - lo < 25) pixels[i] = pixels[i + 1] = pixels[i + 2] = 255;
  }
  std::vector<std::uint8_t> out;
  const int written = stbi_write_png_to_func(
      [](void* to, void* data, int size) {
        auto* bytes = static_cast<std::vector<std::uint8_t>*>(to);
        // The encoder may deliver its output in pieces, so each is appended.
        bytes->insert(bytes->end(), static_cast<std::uint8_t*>(data),
                      static_cast<std::uint8_t*>(data) + size);
      },
      &out, w, h, 4, pixels, w * 4);
  stbi_image_free(pixels);
  if (!written || out.empty()) return png;
  return std::make_shared<const std::vector<std::uint8_t>>(std::move(out));
}

}  // namespace skerrydownloadmanager::themeicons
