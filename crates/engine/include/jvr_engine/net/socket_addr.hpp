#pragma once

#include <cstdint>
#include <string>

namespace jvr_engine::net {

// The far end of a connection: an IPv4 or IPv6 address in its usual text form (IPv6 without
// brackets) and the port.
struct SocketAddr {
  std::string ip;
  std::uint16_t port = 0;

  bool operator==(const SocketAddr&) const = default;
};

}  // namespace jvr_engine::net
