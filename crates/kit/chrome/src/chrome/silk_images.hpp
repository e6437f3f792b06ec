#pragma once
// The fifteen built-in row images, as the build embeds them from assets/icons/silk.

#include <cstdint>
#include <span>
#include <string_view>

namespace skerrydownloadmanager::chrome {

struct SilkImage {
  std::string_view name;
  std::string_view uri;
  std::span<const std::uint8_t> bytes;
};
std::span<const SilkImage> silk_images();

}  // namespace skerrydownloadmanager::chrome
