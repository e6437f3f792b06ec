#pragma once
// Module-list repair of a minidump: a module listed at a mapping of its file at a nonzero file
// offset is moved down to the file's nearest lower offset-0 mapping, or merged into the module
// already there, so that each module starts where its image does. A pure function of the bytes:
// whatever is missing, malformed or out of bounds leaves them as they are.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace jvr_crash::modules {

inline constexpr std::uint32_t kModuleListStream = 4;
inline constexpr std::uint32_t kLinuxMapsStream = 0x47670009;
inline constexpr std::uint32_t kMinidumpSignature = 0x504D444D;  // "MDMP"
inline constexpr std::size_t kModuleEntrySize = 108;

using Bytes = std::span<const std::uint8_t>;

// One line of the maps text; `path` points into the line.
struct Mapping {
  std::string_view path;
  std::uint64_t start = 0;
  std::uint64_t offset = 0;
  bool operator==(const Mapping&) const = default;
};

// Bytes to write over the dump at `offset`.
struct Patch {
  std::size_t offset = 0;
  std::vector<std::uint8_t> bytes;
  bool operator==(const Patch&) const = default;
};

// Little-endian numbers, or none when they do not lie wholly inside the bytes.
std::optional<std::uint32_t> u32_at(Bytes bytes, std::size_t offset);
std::optional<std::uint64_t> u64_at(Bytes bytes, std::size_t offset);

// A line in the layout of /proc/<pid>/maps, or none when it does not parse.
std::optional<Mapping> mapping(std::string_view line);

// The new module list and its size in the stream directory, or none when no repair applies.
std::optional<std::vector<Patch>> mended(Bytes dump);

// The dump with `mended`'s patches written over it; never fails.
std::vector<std::uint8_t> mend(std::vector<std::uint8_t> dump);

}  // namespace jvr_crash::modules
