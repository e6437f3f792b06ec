/*
 * Builds default session options and tells an IPv4 bind address by its lack of a colon.
 */
#include "jvr_torrent/config.hpp"

namespace jvr_torrent {

// An empty address also counts as IPv4.
bool Bind::v4_only() const {
  return address.find(':') == std::string::npos;
}

Config Config::in(std::filesystem::path folder) {
  Config config;
  config.folder = std::move(folder);
  return config;
}

}  // namespace jvr_torrent
