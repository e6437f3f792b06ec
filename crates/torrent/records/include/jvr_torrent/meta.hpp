#pragma once
// A torrent as listed before it is added: its name, hash, files and bytes.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace jvr_torrent {

struct FileEntry {
  // Relative to the torrent's folder; a single-file torrent's is its name.
  std::string path;
  std::uint64_t size = 0;
  // A filler that only aligns pieces: never shown, chosen or counted.
  bool padding = false;
  bool operator==(const FileEntry&) const = default;
};

// A peer's address (IPv4 or IPv6, without brackets) and port.
struct Endpoint {
  std::string address;
  std::uint16_t port = 0;
  bool operator==(const Endpoint&) const = default;
};

// A tracker or web seed that a torrent or magnet link names but whose text is no address: left
// out of the torrent, and told. `tracker` is as the torrent wrote it, any bytes: shown only
// through `kiln_text::visible`.
struct LeftOut {
  std::string tracker;
  // The URL parser's sentence.
  std::string why;
  bool web_seed = false;
  bool operator==(const LeftOut&) const = default;
};

struct Meta {
  // The hash when the torrent has no name.
  std::string name;
  // 40 lower-case hexadecimal digits.
  std::string hash;
  // In the torrent's order, padding files included.
  std::vector<FileEntry> files;
  std::vector<std::uint8_t> bytes;
  // Met while the file list was fetched; the first peers when the torrent is added.
  std::vector<Endpoint> peers;
  std::uint32_t piece_length = 0;
  // What the torrent named that is no address, in its order.
  std::vector<LeftOut> left_out;
  // The magnet link's own peers (its "x.pe"), which the torrent keeps for every later start.
  std::vector<Endpoint> own_peers;

  // Where the files go: the save folder itself for a single file, else a folder named after
  // the torrent, cleaned, or after its hash when the name cannot be made safe.
  std::filesystem::path folder_in(const std::filesystem::path& save) const;
  // The files that already exist there, in the torrent's order.
  std::vector<std::filesystem::path> existing_in(const std::filesystem::path& save) const;
};

}  // namespace jvr_torrent
