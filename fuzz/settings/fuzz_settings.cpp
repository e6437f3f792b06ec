// The settings record as the list file and an import hold it.

#include <cstddef>
#include <cstdint>

#include "jvr_fuzz/input.hpp"
#include "skerrydownloadmanager/settings/json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)skerrydownloadmanager::settings::read_text(jvr_fuzz::text_of(data, size));
  return 0;
}
