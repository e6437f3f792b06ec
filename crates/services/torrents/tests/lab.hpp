#pragma once
// What the torrent checks share: the data folder and the off-screen mode of the process, a
// quiet session's options, and aria2c seeding one file as the lab peer.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "jvr_engine/rt/runtime.hpp"
#include "jvr_test/child.hpp"
#include "jvr_test/ports.hpp"
#include "jvr_test/seeders.hpp"
#include "jvr_test/temp_dir.hpp"
#include "jvr_torrent/metainfo.hpp"
#include "skerrydownloadmanager/torrents/files.hpp"
#include "skerrydownloadmanager/torrents/host.hpp"

namespace torrents_test {

namespace torrents = skerrydownloadmanager::torrents;
using Bytes = std::vector<std::uint8_t>;

// The data folder and the off-screen mode are read once per process: set before any test.
struct Environment {
  jvr_test::TempDir data;
  Environment() {
    ::setenv("JVR_DATA_DIR", data.path().c_str(), 1);
    ::setenv("JVR_OFFSCREEN", "1", 1);
  }
};
inline Environment& environment() {
  static Environment env;
  return env;
}
inline const bool kSet = (environment(), true);

inline Bytes read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), {});
}

inline std::string read_text(const std::filesystem::path& path) {
  const auto bytes = read_bytes(path);
  return {bytes.begin(), bytes.end()};
}

// A session that reaches nobody past this computer.
inline jvr_torrent::Config quiet() {
  auto config = jvr_torrent::Config::in(*torrents::state_dir());
  config.dht = false;
  config.lsd = false;
  config.upnp = false;
  return config;
}

// aria2c seeding one file on 127.0.0.1 as the only lab peer, its .torrent kept in the data
// folder, and a quiet host over the data folder's torrents folder.
struct Seeded {
  jvr_test::TempDir dir;
  std::string content;
  std::filesystem::path torrent;
  Bytes bytes;
  std::string hash;
  std::uint16_t port = 0;
  std::unique_ptr<jvr_test::Child> seed;
  jvr_engine::rt::Runtime runtime{2};
  torrents::Host host = torrents::Host::make();

  Seeded(const std::string& name, std::size_t size)
      : content(jvr_test::payload(size)),
        torrent(jvr_test::single_file_torrent(dir / "seed", name, content)),
        bytes(read_bytes(torrent)),
        hash(*jvr_torrent::hash_of(bytes)),
        port(jvr_test::free_loopback_port()),
        seed(jvr_test::aria2_seed(dir / "seed", torrent, port)) {
    ::setenv("JVR_LAB_PEERS", ("127.0.0.1:" + std::to_string(port)).c_str(), 1);
    host.set_config(quiet());
    EXPECT_TRUE(torrents::save_torrent(hash, bytes));
  }
};

}  // namespace torrents_test
