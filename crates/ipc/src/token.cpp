#include <array>
#include <cstdlib>

#include "jvr_ipc/endpoint.hpp"
#include "jvr_platform/random.hpp"
#include "kiln_text/hex.hpp"

namespace jvr_ipc {

std::string random_token() {
  std::array<std::uint8_t, 32> bytes{};
  // Without a secure random source no token would be unguessable; that is not a state to
  // carry on in.
  if (!jvr_platform::secure_random(bytes)) std::abort();
  return kiln_text::hex_from_bytes(bytes);
}

}  // namespace jvr_ipc
