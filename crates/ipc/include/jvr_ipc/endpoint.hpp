#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace jvr_ipc {

inline constexpr const char* kEndpointFile = "ipc.json";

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

// ipc.json in the data folder; none when there is no data folder.
std::optional<std::filesystem::path> endpoint_path();

// 64 lower-case hexadecimal characters from the system's secure random source.
std::string random_token();

}  // namespace jvr_ipc
