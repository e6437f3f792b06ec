// A list of links the user imports or pastes: EF2 entries, or the addresses and magnet links
// found in any text.

#include <cstddef>
#include <cstdint>

#include "jvr_fuzz/input.hpp"
#include "skerrydownloadmanager/transfer/transfer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace transfer = skerrydownloadmanager::transfer;
  const auto text = jvr_fuzz::text_of(data, size);
  for (const auto& row : transfer::import(text))
    (void)transfer::magnet_hash(row.url);
  (void)transfer::magnet_hash(text);
  return 0;
}
