#pragma once
// BitTorrent peers for the checks: aria2c seeding a folder on 127.0.0.1 with nothing that
// reaches past this computer, and single-file torrents packed by mktorrent.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "jvr_test/child.hpp"

namespace jvr_test {

// Bytes that differ from piece to piece, the same in every run.
std::string payload(std::size_t size);

// Whether something takes TCP connections on the address and port now.
bool accepts(std::uint16_t port, const char* ip = "127.0.0.1");

// Waits for what a peer program or the engine does, two minutes unless told.
bool eventually(const std::function<bool()>& done,
                std::chrono::seconds limit = std::chrono::seconds(120));

// aria2c seeding the torrent's files from `folder` on the port, without DHT, local discovery
// or peer exchange; none, with a test failure, when it never listens.
std::unique_ptr<Child> aria2_seed(const std::filesystem::path& folder,
                                  const std::filesystem::path& torrent, std::uint16_t port);

// Writes `content` as `folder/name` and packs it with 256 KiB pieces as `<folder>/../name.torrent`.
std::filesystem::path single_file_torrent(const std::filesystem::path& folder,
                                          const std::string& name, const std::string& content);

}  // namespace jvr_test
