#pragma once
// A session for the checks that reaches no one past this computer.

#include <gtest/gtest.h>

#include <memory>

#include "jvr_torrent/torrents.hpp"

namespace torrent_test {

// No DHT, no local discovery, no router mapping.
inline jvr_torrent::Config quiet(const std::filesystem::path& folder) {
  auto config = jvr_torrent::Config::in(folder);
  config.dht = false;
  config.lsd = false;
  config.upnp = false;
  return config;
}

inline std::shared_ptr<jvr_torrent::Torrents> started(const jvr_torrent::Config& config) {
  auto torrents = jvr_torrent::Torrents::start(config);
  EXPECT_TRUE(torrents) << torrents.error().debug();
  return torrents ? *torrents : nullptr;
}

}  // namespace torrent_test
