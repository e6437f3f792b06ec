#pragma once
// What is known of the server that delivered a file.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace jvr_engine::server {
struct Server;
}

namespace skerrydownloadmanager::whereis {

struct Seen {
  // In its standard text form (dotted decimal, or the RFC 5952 form of IPv6).
  std::optional<std::string> ip;
  std::optional<std::uint32_t> rtt_ms;
  bool proxied = false;
  std::optional<std::string> cdn;

  // The engine's record: the connection time in whole milliseconds, saturated.
  static Seen from(const jvr_engine::server::Server& server);

  bool operator==(const Seen&) const = default;
};

// The standard text form of an IPv4 or IPv6 address; none when the text is not one.
std::optional<std::string> normal_ip(std::string_view text);

}  // namespace skerrydownloadmanager::whereis
