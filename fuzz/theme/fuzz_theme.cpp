// A theme file the user added, loaded from its own folder; the first byte picks its form
// (TOML, JSON or YAML), which the program takes from the file's extension.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "jvr_fuzz/temp_file.hpp"
#include "skerrydownloadmanager/theme/themefile.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static constexpr std::array<const char*, 3> kNames{"mine.toml", "mine.json", "mine.yaml"};
  const jvr_fuzz::TempFile file(kNames[data[0] % kNames.size()], data + 1, size - 1);
  (void)skerrydownloadmanager::themefile::read(file.path().string());
  return 0;
}
