// A downloaded ZIP archive extracted as the program extracts it (its central directory and
// local headers read by the program's own reader), into the folder it lies in, within the
// extraction queue's own limits: 200 times the archive, at least 20 GiB, 128 MiB left free on
// the folder's volume, 100,000 entries. A campaign gives the temporary folder a small file
// system of its own, so that a bomb stops at that volume's spare space.

#include <cstddef>
#include <cstdint>

#include "extractq/limits.hpp"
#include "jvr_extract/extract.hpp"
#include "jvr_extract/records.hpp"
#include "jvr_fuzz/temp_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const jvr_fuzz::TempFile archive("archive.zip", data, size);
  const auto limits = skerrydownloadmanager::extractq::limits_for(size, archive.folder());
  jvr_extract::Policy policy;
  policy.target = archive.folder();
  policy.max_bytes = limits.max_bytes;
  policy.max_entries = limits.max_entries;
  policy.max_depth = limits.max_depth;
  (void)jvr_extract::extract(archive.path(), policy);
  return 0;
}
