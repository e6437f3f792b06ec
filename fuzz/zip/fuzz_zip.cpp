// A downloaded ZIP archive extracted as the program extracts it (its central directory and
// local headers read by the program's own reader), into the folder it lies in, within small
// limits.

#include <cstddef>
#include <cstdint>

#include "jvr_extract/extract.hpp"
#include "jvr_extract/records.hpp"
#include "jvr_fuzz/temp_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const jvr_fuzz::TempFile archive("archive.zip", data, size);
  jvr_extract::Policy policy;
  policy.target = archive.folder();
  policy.max_bytes = 1 << 20;
  policy.max_entries = 64;
  (void)jvr_extract::extract(archive.path(), policy);
  return 0;
}
