#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>

namespace jvr_engine::naming {

// Linux limits names and paths in bytes, so lengths here count UTF-8 bytes unless a
// Limits asks for UTF-16 units.
inline constexpr std::size_t kNameLimit = 255;       // NAME_MAX
inline constexpr std::size_t kLongPathLimit = 4095;  // PATH_MAX less its terminating NUL
inline constexpr std::size_t kShortPathLimit = 259;
// The longest suffix a download puts after its file name: ".jvr.part" and ".jvr.json".
inline constexpr std::size_t kSuffixRoom = 9;

// Whether paths may be as long as kLongPathLimit rather than kShortPathLimit. Set once by the
// program's start-up before any naming call, only read afterwards.
extern std::atomic<bool> LONG_PATHS;

void set_long_paths(bool enabled);

// kLongPathLimit when LONG_PATHS is set, kShortPathLimit otherwise.
std::size_t path_limit();

struct Limits {
  std::size_t path = kLongPathLimit;  // the longest whole path
  std::size_t name = kNameLimit;      // the longest last component
  bool bytes = true;                  // count UTF-8 bytes; false counts UTF-16 units

  // The length of the whole path. UTF-16 units read invalid UTF-8 as one unit per bad
  // sequence; bytes are the path's own bytes.
  static std::size_t of(bool bytes, const std::filesystem::path& path);

  // True when the last component plus the reserve and the whole path plus the reserve are
  // within the limits; a path without a last component (".", "..", "/") counts its name as 0.
  bool fit(const std::filesystem::path& path, std::size_t reserve) const;

  bool operator==(const Limits&) const = default;
};

}  // namespace jvr_engine::naming
