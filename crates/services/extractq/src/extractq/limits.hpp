#pragma once
// How far one extraction may go. Header-only: the archive readers' fuzz target keeps to it
// without the queue's windows.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>

#include "jvr_engine/disk/volume.hpp"

namespace skerrydownloadmanager::extractq {

inline constexpr std::uint64_t kLeastLimit = 21'474'836'480;  // 20 GiB
inline constexpr std::uint64_t kSpareSpace = 134'217'728;     // 128 MiB left free on the volume

struct Limits {
  std::uint64_t max_bytes = 0;
  std::uint64_t max_entries = 0;
  std::uint64_t max_depth = 0;
};

// 200 times the archive's bytes, at least 20 GiB, and never so much that less than 128 MiB stays
// free on the target's volume; 100,000 entries, nested archives 64 deep.
inline Limits limits_for(std::uint64_t archive_bytes, const std::filesystem::path& target) {
  std::uint64_t max_bytes = archive_bytes > std::numeric_limits<std::uint64_t>::max() / 200
                                ? std::numeric_limits<std::uint64_t>::max()
                                : archive_bytes * 200;
  max_bytes = std::max(max_bytes, kLeastLimit);
  if (const auto volume = jvr_engine::disk::volume_of(target)) {
    max_bytes = std::min(max_bytes, volume->free > kSpareSpace ? volume->free - kSpareSpace : 0);
  }
  return Limits{max_bytes, 100000, 64};
}

}  // namespace skerrydownloadmanager::extractq
