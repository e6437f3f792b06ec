/*
 * Decides whether a file of a given size fits a volume, and finds which path makes a destination
 * folder unusable.
 */
#include "jvr_engine/disk/check.hpp"

#include <array>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>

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

std::expected<void, NoRoom> check(const Volume& volume, std::uint64_t size) {
  // Comes before the space test, so an oversized file on a FAT volume is reported as too big even
  // when space is short as well.
  if (size >= kFatLimit && fat_family(volume.file_system)) {
    return std::unexpected(TooBigForDrive{size, volume.file_system});
  }
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  // Saturates instead of wrapping: a size near the 64-bit maximum would otherwise add up to a
  // small need and pass.
  const std::uint64_t needed = size > kMax - kSpaceReserve ? kMax : size + kSpaceReserve;
  if (volume.free < needed) {
    return std::unexpected(NoSpace{size, volume.free, kSpaceReserve});
  }
  return {};
}

DestinationUnavailable unavailable_folder(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  // Climbs to the nearest existing ancestor. If /data/x is a file, /data/x/y yields {/data/x,
  // true}; if that ancestor is a directory, the folder itself is returned with false.
  for (fs::path at = folder; !at.empty(); at = at.parent_path()) {
    std::error_code failed;
    const fs::file_status status = fs::status(at, failed);
    if (fs::exists(status)) {
      if (fs::is_directory(status)) break;
      return {at, true};
    }
    if (at == at.parent_path()) break;
  }
  return {folder, false};
}

}  // namespace jvr_engine::disk
