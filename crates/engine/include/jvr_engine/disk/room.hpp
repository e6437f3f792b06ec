#pragma once
// Why a download's file cannot go where it is asked to: the run carries these in its own error.

#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>

namespace jvr_engine::disk {

struct NoSpace {
  std::uint64_t needed = 0;
  std::uint64_t free = 0;  // all the drive has free, the kept room included
  std::uint64_t kept = 0;  // what a download always leaves free
  bool operator==(const NoSpace&) const = default;
};

struct TooBigForDrive {
  std::uint64_t size = 0;
  std::string file_system;
  bool operator==(const TooBigForDrive&) const = default;
};

// The file does not fit its volume.
using NoRoom = std::variant<NoSpace, TooBigForDrive>;

struct DestinationUnavailable {
  std::filesystem::path folder;
  // A file stands at `folder`, where a folder on the download's path belongs.
  bool is_file = false;
  bool operator==(const DestinationUnavailable&) const = default;
};

}  // namespace jvr_engine::disk
