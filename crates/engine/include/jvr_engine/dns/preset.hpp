#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "jvr_engine/dns/choice.hpp"

namespace jvr_engine::dns {

// How a preset is asked.
enum class DnsTransport : std::uint8_t { Plain, Tls, Https };

// One of the public DNS services built in.
struct Preset {
  std::string_view id;  // names the service in the settings and on the command line
  std::string_view label;
  std::array<std::string_view, 4> addresses;  // two IPv4, then two IPv6
  std::string_view tls_name;
  std::string_view doh_address;

  // The first row with exactly that id (letter case counts).
  static const Preset* by_id(std::string_view id);
  // nextdns_id is the NextDNS configuration to ask; the other rows ignore it.
  DnsChoice choice(DnsTransport transport, std::string_view nextdns_id, bool fallback,
                   std::string label) const;
};

std::span<const Preset> presets();

}  // namespace jvr_engine::dns
