#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace jvr_platform {

enum class AddressFamily : std::uint8_t { V4, V6 };

// A raw IP address; an IPv4 address uses the first four octets.
struct IpAddress {
  AddressFamily family = AddressFamily::V4;
  std::array<std::uint8_t, 16> octets{};

  bool operator==(const IpAddress&) const = default;
};

// One address of an interface with its network prefix length.
struct InterfaceAddress {
  IpAddress ip;
  std::uint8_t prefix = 0;

  bool operator==(const InterfaceAddress&) const = default;
};

// One network interface as the system lists it now.
struct SystemAdapter {
  std::string name;  // the name users see and type
  std::uint32_t index = 0;
  bool up = false;       // switched on
  bool running = false;  // operationally up: a link is there
  bool loopback = false;
  std::vector<InterfaceAddress> addresses;  // unicast, in the system's order

  bool operator==(const SystemAdapter&) const = default;
};

// Every interface with its addresses, in the system's order; empty when the system gives none or
// the call fails.
std::vector<SystemAdapter> system_adapters();

// The local address the system would send from to reach the target; none when there is no route
// or the answer is of the other family. Sends nothing.
std::optional<IpAddress> source_address(const IpAddress& target);

}  // namespace jvr_platform
