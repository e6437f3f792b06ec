/*
 * Describes the volume that holds a path, or would hold it once its folders exist, by climbing to
 * the nearest existing directory.
 */
#include "jvr_engine/disk/volume.hpp"

#include <sys/statvfs.h>

#include <system_error>

#include "jvr_platform/volumes.hpp"

namespace jvr_engine::disk {

std::optional<Volume> volume_of(const std::filesystem::path& path) {
  std::error_code ec;
  auto dir = std::filesystem::absolute(path.empty() ? std::filesystem::path(".") : path, ec);
  if (ec) return std::nullopt;
  // A destination folder is often made only when the download starts.
  while (!std::filesystem::is_directory(dir, ec)) {
    auto parent = dir.parent_path();
    // The root is its own parent, which ends the climb.
    if (parent == dir) return std::nullopt;
    dir = std::move(parent);
  }
  auto free = jvr_platform::free_bytes(dir);
  if (!free) return std::nullopt;
  Volume volume{jvr_platform::file_system_name(dir), *free};
  struct statvfs info {};
  // If statvfs fails, holds_files keeps its default and the volume is still returned.
  if (::statvfs(dir.c_str(), &info) == 0) volume.holds_files = info.f_blocks > 0;
  return volume;
}

}  // namespace jvr_engine::disk
