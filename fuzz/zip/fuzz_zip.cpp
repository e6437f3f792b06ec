// A downloaded ZIP archive extracted as the program extracts it (its central directory and
// local headers read by the program's own reader), into the folder it lies in, within the
// extraction queue's own limits: 200 times the archive, at least 20 GiB, 128 MiB left free on
// the folder's volume, 100,000 entries. A campaign gives the temporary folder a small file
// system of its own, so that a bomb stops at that volume's spare space.

#include <cstddef>
#include <cstdint>

#include "jvr_fuzz/extraction.hpp"
#include "jvr_fuzz/temp_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const jvr_fuzz::TempFile archive("archive.zip", data, size);
  jvr_fuzz::extract_as_queued(archive, size);
  return 0;
}
