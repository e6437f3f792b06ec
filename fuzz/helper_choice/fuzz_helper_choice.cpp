// The helper programs the user chose, programs.json in the tools folder.

#include <cstddef>
#include <cstdint>

#include "jvr_fuzz/temp_file.hpp"
#include "jvr_tools/chosen.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const jvr_fuzz::TempFile file("programs.json", data, size);
  (void)jvr_tools::chosen::read(file.folder());
  return 0;
}
