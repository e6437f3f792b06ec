#pragma once
// The start options of a torrent session, a plain record the program compares field by field
// to tell when a running session is stale.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace jvr_torrent {

// The local address every socket is bound to.
struct Bind {
  std::string address;
  bool v4_only() const;
  bool operator==(const Bind&) const = default;
};

struct Config {
  std::filesystem::path folder;
  bool incoming = true;
  bool upnp = true;
  // None: the remembered port, else one the system chooses.
  std::optional<std::uint16_t> port;
  bool dht = true;
  bool lsd = true;
  // "socks5://[user[:password]@]host:port" for every peer and tracker connection.
  std::optional<std::string> proxy;
  std::optional<std::filesystem::path> blocklist;
  std::optional<Bind> bind;

  // Everything on, nothing else set.
  static Config in(std::filesystem::path folder);
  bool operator==(const Config&) const = default;
};

}  // namespace jvr_torrent
