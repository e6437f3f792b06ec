#pragma once
// The stack of one dumped thread, unwound with libunwind over the dump's memory and the
// modules' images on disk; where the unwind tables fail, by the frame-pointer chain, then by a
// stack scan that takes only words just past a call.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "jvr_crash/analyze/minidump.hpp"

namespace jvr_crash::analyze {

// A module's ELF image as read from its recorded path, for its unwind tables and code.
struct Image {
  Image() = default;
  ~Image();
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  // The file mapped whole: an image with its debug information may be large. The vDSO, which
  // is on no disk, is a copy of its memory in the dump.
  std::span<const std::uint8_t> bytes;
  std::vector<std::uint8_t> copy;
  std::uint64_t bias = 0;  // the load address less the image's addresses
  struct Load {
    std::uint64_t vaddr = 0;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
  };
  std::vector<Load> loads;
  std::optional<std::uint64_t> eh_frame_hdr;  // its address in the image
};

// The images read so far, by module index; none where the file can't be read or parsed.
using Images = std::map<std::size_t, std::shared_ptr<const Image>>;

// The lookup address of each frame, innermost first: the instruction pointer, then each
// return address less one.
std::vector<std::uint64_t> unwind(const Minidump& dump, const std::vector<DumpModule>& modules,
                                  const DumpThread& thread, Images& images);

}  // namespace jvr_crash::analyze
