#include <array>
#include <cstdlib>

#include "jvr_ipc/endpoint.hpp"
#include "jvr_platform/random.hpp"

namespace jvr_ipc {

std::string random_token() {
  std::array<std::uint8_t, 32> bytes{};
  // Without a secure random source no token would be unguessable; that is not a state to
  // carry on in.
  if (!jvr_platform::secure_random(bytes)) std::abort();
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  token.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    token.push_back(kHex[b >> 4]);
    token.push_back(kHex[b & 0xF]);
  }
  return token;
}

}  // namespace jvr_ipc
