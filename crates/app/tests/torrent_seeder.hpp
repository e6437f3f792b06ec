/*
 * Prepares both ends of a torrent transfer that stays on the loopback address. On the program's
 * side, save_settings writes a downloads.json, usually with the settings from quiet_torrents, and
 * has to run before the program reads that folder. On the other side, Seeder makes the content,
 * its .torrent and its hash and then starts aria2c, while aria2_seeding serves several torrents
 * from one process. Peer discovery is off, so a download finds the seeder by the port written into
 * the magnet.
 */
#pragma once
// A torrent seeded by aria2c on 127.0.0.1 for the headless checks, and settings whose torrent
// side reaches nobody past this computer.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "headless_run.hpp"
#include "jvr_test/ports.hpp"
#include "jvr_test/seeders.hpp"
#include "jvr_torrent/metainfo.hpp"
#include "skerrydownloadmanager/settings/settings.hpp"

namespace headless_run {

inline skerrydownloadmanager::settings::Settings quiet_torrents() {
  auto s = skerrydownloadmanager::settings::Settings::defaults();
  s.torrent_dht = false;
  s.torrent_lsd = false;
  s.torrent_upnp = false;
  s.automation_api = true;
  return s;
}

inline void save_settings(const fs::path& data,
                          const skerrydownloadmanager::settings::Settings& settings) {
  fs::create_directories(data);
  const auto bytes = store::encode(data / "downloads.json", 1, {}, std::nullopt, settings, {});
  // An ASSERT returns from this helper alone; the calling test goes on, marked as failed.
  ASSERT_TRUE(bytes);
  ASSERT_TRUE(store::write(data / "downloads.json", *bytes));
}

// One aria2c seeding every torrent of the list from `folder` on the port, with nothing but its
// listening port to be found by, at most `upload_limit` bytes a second ("0": no limit); waits
// until it listens.
inline std::unique_ptr<jvr_test::Child> aria2_seeding(const fs::path& folder, std::uint16_t port,
                                                      const std::vector<fs::path>& torrents,
                                                      const std::string& upload_limit = "0") {
  // A ratio of 0.0 makes aria2c seed without end, and the concurrency equals the number of
  // torrents so that none waits its turn.
  std::vector<std::string> args{"-q",
                                "--dir=" + folder.string(),
                                "--seed-ratio=0.0",
                                "--bt-seed-unverified=true",
                                "--enable-dht=false",
                                "--enable-dht6=false",
                                "--bt-enable-lpd=false",
                                "--enable-peer-exchange=false",
                                "--max-concurrent-downloads=" + std::to_string(torrents.size()),
                                "--max-overall-upload-limit=" + upload_limit,
                                "--listen-port=" + std::to_string(port)};
  for (const fs::path& torrent : torrents)
    args.push_back(torrent.string());
  auto seed = std::make_unique<jvr_test::Child>("/usr/bin/aria2c", args);
  // EXPECT, because ASSERT cannot be used in a function that returns a value. On a timeout the
  // child is still returned and the test fails.
  EXPECT_TRUE(jvr_test::eventually([&] { return jvr_test::loopback_accepts(port); }, kGenerous))
      << "aria2c never listened on " << port;
  return seed;
}

// The order of the members matters: content and port are ready before the constructor body uses
// them, and seed comes last, so the child is destroyed before its folder.
struct Seeder {
  jvr_test::TempDir dir;
  std::string content = jvr_test::payload(700 * 1024);
  fs::path torrent;
  std::string hash;
  std::uint16_t port = jvr_test::free_loopback_port();
  std::unique_ptr<jvr_test::Child> seed;

  explicit Seeder(const std::string& name) {
    torrent = jvr_test::single_file_torrent(dir / "seed", name, content);
    const std::string bytes = jvr_test::read_file(torrent);
    hash = jvr_torrent::hash_of(
               std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()))
               .value_or("");
    seed = jvr_test::aria2_seed(dir / "seed", torrent, port);
  }
  std::string magnet(const std::string& dn) const {
    // x.pe names the peer directly. dn is put in as it is, so a name with special characters must
    // come already encoded.
    return "magnet:?xt=urn:btih:" + hash + "&dn=" + dn + "&x.pe=127.0.0.1:" + std::to_string(port);
  }
};

}  // namespace headless_run
