#include "jvr_engine/disk/check.hpp"

#include <array>
#include <limits>
#include <string>
#include <string_view>

namespace jvr_engine::disk {
namespace {

bool fat_family(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  static constexpr std::array<std::string_view, 4> kFat = {"FAT", "VFAT", "FAT32", "MSDOS"};
  for (auto fat : kFat) {
    if (upper == fat) return true;
  }
  return false;
}

}  // namespace

std::expected<void, failure::Error> check(const Volume& volume, std::uint64_t size) {
  if (size >= kFatLimit && fat_family(volume.file_system)) {
    return std::unexpected(failure::Error::TooBigForDrive{size, volume.file_system});
  }
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  const std::uint64_t needed = size > kMax - kSpaceReserve ? kMax : size + kSpaceReserve;
  if (volume.free < needed) {
    return std::unexpected(failure::Error::NoSpace{size, volume.free, kSpaceReserve});
  }
  return {};
}

}  // namespace jvr_engine::disk
