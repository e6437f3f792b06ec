#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace jvr_ipc {

// The content of ipc.json: where the running GUI program listens and the token it asks for.
struct Endpoint {
  std::uint16_t port = 0;
  std::string token;
  std::uint32_t pid = 0;

  bool operator==(const Endpoint&) const = default;
};

// One compact JSON object without line ending: {"port":…,"token":"…","pid":…}.
std::string write_endpoint(const Endpoint& endpoint);
// Requires port and token; pid may be missing; unknown keys are ignored, doubled ones refused.
std::expected<Endpoint, std::string> read_endpoint(std::string_view text);

// 64 lower-case hexadecimal characters from the system's secure random source.
std::string random_token();

}  // namespace jvr_ipc
