// The list file at start: downloads.json read with its recovery (the copies, the damaged
// file set aside), as the program loads it.

#include <cstddef>
#include <cstdint>

#include "jvr_fuzz/input.hpp"
#include "jvr_fuzz/temp_file.hpp"
#include "skerrydownloadmanager/store/list_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)skerrydownloadmanager::store::parse_bytes(jvr_fuzz::text_of(data, size));
  const jvr_fuzz::TempFile list("downloads.json", data, size);
  (void)skerrydownloadmanager::store::load_from(list.path());
  return 0;
}
