// The text of one native-messaging frame from the browser extension, as the host decodes it.

#include <cstddef>
#include <cstdint>

#include "jvr_fuzz/input.hpp"
#include "skerrydownloadmanager_nmhost/message.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)skerrydownloadmanager_nmhost::read_message(jvr_fuzz::text_of(data, size));
  return 0;
}
