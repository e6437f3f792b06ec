#pragma once
// A copy of a file that keeps what the file says of itself beyond its bytes: its extended
// attributes (where it was downloaded from, the page that led there), its times and its mode.

#include <filesystem>
#include <string>
#include <vector>

#include "jvr_platform/io_error.hpp"

namespace jvr_platform {

// What the copy's file system could not take; the bytes are complete all the same.
struct Unkept {
  std::vector<std::string> attributes;  // names of the extended attributes it refused
  bool times = false;                   // the modification and access times
  bool mode = false;                    // the permission bits

  bool empty() const { return attributes.empty() && !times && !mode; }
  bool operator==(const Unkept&) const = default;
};

// Copies `from` into the new file `to`, which must not exist yet, and flushes it; the
// attributes, times and mode are set on the copy before it is closed, so that a copy renamed
// into place never shows the move's own time. On failure nothing is left at `to`. A full disk
// says so rather than a plain input/output error: the bytes go through a buffer of our own.
IoResult<Unkept> copy_keeping(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace jvr_platform
