#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace jvr_test {

// A TCP port on 127.0.0.1 that nothing listened on a moment ago.
std::uint16_t free_loopback_port();
// Whether something accepts connections on 127.0.0.1 at the port now.
bool loopback_accepts(std::uint16_t port);

// Sends the bytes to 127.0.0.1 at the port (then ends the sending side when `half_close`) and
// reads until the server closes or the limit passes; empty when nothing listens.
std::string loopback_exchange(std::uint16_t port, std::string_view bytes, bool half_close = false,
                              std::chrono::seconds limit = std::chrono::seconds(60));

}  // namespace jvr_test
