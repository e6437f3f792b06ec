#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace jvr_engine::disk {

// The volume that holds a path.
struct Volume {
  std::string file_system;  // as the volume reports it ("ext4", "vfat"); empty when unknown
  std::uint64_t free = 0;   // bytes free for the calling user
  // False for a file system of no size (/proc, /sys): nothing can be saved there.
  bool holds_files = true;

  bool operator==(const Volume&) const = default;
};

// The volume of the path, or of its nearest existing ancestor folder; none when the system cannot
// tell. May block for a long time on a network path.
std::optional<Volume> volume_of(const std::filesystem::path& path);

}  // namespace jvr_engine::disk
