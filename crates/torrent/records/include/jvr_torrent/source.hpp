#pragma once
// What a torrent is added from, and the reading of a .torrent file from disk.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kiln_os/io_error.hpp"
#include "kiln_os/regular_file.hpp"

namespace jvr_torrent {

class Source {
 public:
  // The link as given, without the white space around it.
  struct Magnet {
    std::string link;
    bool operator==(const Magnet&) const = default;
  };
  // The bytes of a .torrent file.
  struct File {
    std::vector<std::uint8_t> bytes;
    bool operator==(const File&) const = default;
  };
  using Variant = std::variant<Magnet, File>;

  Source(Magnet magnet) : value_(std::move(magnet)) {}
  Source(File file) : value_(std::move(file)) {}

  // A text beginning with "magnet:?" in any letter case, once trimmed.
  static std::optional<Source> magnet(std::string_view text);

  const Variant& value() const { return value_; }
  template <class V>
  const V* get_if() const {
    return std::get_if<V>(&value_);
  }
  bool operator==(const Source&) const = default;

 private:
  Variant value_;
};

// Larger files are refused: no .torrent is that big, and a wrong path may name a film.
inline constexpr std::uint64_t kMaxTorrentFile = 10ull * 1024 * 1024;
// A .torrent the program keeps for a torrent of its list: read from a file, or made of the
// metadata peers sent, which libtorrent takes up to 30 MiB of.
inline constexpr std::size_t kMaxKeptTorrent = kiln_os::bound::kStore;

// The file's bytes; a file above kMaxTorrentFile fails with an "invalid data" error.
kiln_os::IoResult<std::vector<std::uint8_t>> read_file(const std::filesystem::path& path);

}  // namespace jvr_torrent
