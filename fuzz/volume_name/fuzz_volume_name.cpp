// The split-volume namer: what set of volumes a file name belongs to, and its place there.

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "jvr_extract/extract.hpp"
#include "jvr_extract/volumes.hpp"
#include "jvr_fuzz/input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto name = jvr_fuzz::text_of(data, size);
  (void)jvr_extract::volumes::volume_key(name);
  (void)jvr_extract::base_name(std::filesystem::path(name));
  return 0;
}
