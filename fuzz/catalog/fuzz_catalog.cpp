// A translation catalog, read with the number of plural forms its language has (the first
// byte picks one to six).

#include <cstddef>
#include <cstdint>

#include "jvr_fuzz/input.hpp"
#include "kiln_i18n/catalog.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t forms = 1 + data[0] % 6;
  (void)kiln_i18n::catalog::parse(jvr_fuzz::text_of(data + 1, size - 1), forms);
  return 0;
}
