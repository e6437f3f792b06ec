#pragma once
// A stream fetched in pieces (HLS segments, DASH fragments, a gallery's files): the piece
// record, the media playlist reader that lists them, and the record a piece download shares
// with the job that watches it. piece_download.hpp holds the download itself.

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "jvr_engine/download/snapshot.hpp"
#include "jvr_engine/url/url.hpp"

namespace jvr_tools::pieces {

using Iv = std::array<std::uint8_t, 16>;

// The AES-128 key of an encrypted piece.
struct Key {
  jvr_engine::url::Url address;  // the key query already carried over
  Iv iv{};
  bool operator==(const Key&) const = default;
};

struct Piece {
  jvr_engine::url::Url address;  // the segment query already carried over
  // Only these bytes of the address: (offset, length).
  std::optional<std::pair<std::uint64_t, std::uint64_t>> range;
  std::optional<Key> key;  // AES-128-CBC encrypted with it
  bool operator==(const Piece&) const = default;
};

// Why a media playlist gives no usable list.
struct Unlisted {
  struct Live {
    bool operator==(const Live&) const = default;
  };
  struct Protected {
    std::string method;
    bool operator==(const Protected&) const = default;
  };
  // No media line, or a master playlist.
  struct Empty {
    bool operator==(const Empty&) const = default;
  };
  struct BadIv {
    bool operator==(const BadIv&) const = default;
  };
  // A segment, map or key address that is not one a piece may come from, as the line gave it.
  struct Refused {
    std::string address;
    bool operator==(const Refused&) const = default;
  };
  // More pieces than one job takes.
  struct TooMany {
    bool operator==(const TooMany&) const = default;
  };
  std::variant<Live, Protected, Empty, BadIv, Refused, TooMany> value;
  bool operator==(const Unlisted&) const = default;
};

// Most bytes of a media playlist that are read.
inline constexpr std::uint64_t kPlaylistLimit = 16ull << 20;
// The most pieces one job takes: a day of 2-s segments is 43,200.
inline constexpr std::size_t kMostPieces = 100'000;
// The most bytes one job plans: a day of a 4K stream at 50 Mbit/s is 540 GB.
inline constexpr std::uint64_t kMostBytes = 1ull << 40;
// The user's sentence when a list passes either bound; none when it keeps within them. The
// planned bytes are the pieces' ranges when every piece has one, else the stream's own size.
std::optional<std::string> beyond_bounds(std::size_t count, std::optional<std::uint64_t> bytes);
std::optional<std::uint64_t> planned_bytes(const std::vector<Piece>& pieces);
// The sentence of a playlist refused for one of its addresses.
std::string refused_address(std::string_view address);

// Reads a media playlist; relative addresses resolve against `base`. Only http and https
// addresses are taken: any other refuses the list; so does a piece past `kMostPieces`.
std::variant<std::vector<Piece>, Unlisted> hls(std::string_view text,
                                               const jvr_engine::url::Url& base,
                                               const std::optional<std::string>& segment_query,
                                               const std::optional<std::string>& key_query);

// An HLS attribute list, leniently: names upper-cased, never refused.
std::map<std::string, std::string> attributes(std::string_view text);
// "length[@offset]" as (offset, length); without "@" the offset is `default_offset`.
std::optional<std::pair<std::uint64_t, std::uint64_t>> byte_range(std::string_view text,
                                                                  std::uint64_t default_offset);
// "0x" and 1 to 32 hexadecimal digits, left-padded to 16 bytes.
std::optional<Iv> iv_of(std::string_view text);
jvr_engine::url::Url with_query(const jvr_engine::url::Url& address,
                                const std::optional<std::string>& query);
// Whether the address may be fetched as a piece, a key or a playlist.
bool web_address(const jvr_engine::url::Url& address);

// The piece store of a destination D: "D.jvr.pieces".
std::filesystem::path folder(const std::filesystem::path& destination);
// "000000", "000001", ... in the store; more digits from index 1000000 on.
std::filesystem::path piece_file(const std::filesystem::path& folder, std::size_t index);

// Where the pieces go.
struct Target {
  // Into the piece store and joined into the destination; `stream` names the stream (its
  // address or format id) so that a store left by another stream is not joined in.
  struct Joined {
    std::filesystem::path destination;
    std::string stream;
  };
  // One file per piece, in piece order.
  struct Files {
    std::vector<std::filesystem::path> paths;
    // When set, every path lies below this folder, and each file is written without
    // following a symbolic link on the way from it.
    std::optional<std::filesystem::path> inside;
  };
  std::variant<Joined, Files> value;
};

struct Ended {
  struct Done {
    std::uint64_t bytes = 0;
    bool operator==(const Done&) const = default;
  };
  struct Stopped {
    bool operator==(const Stopped&) const = default;
  };
  struct Failed {
    std::string message;
    bool operator==(const Failed&) const = default;
  };
  std::variant<Done, Stopped, Failed> value;
  bool operator==(const Ended&) const = default;
};

// The record a piece download shares with its watcher. All members are safe to use from any
// thread while the download runs.
class Shared {
 public:
  struct Entry {
    std::uint64_t received = 0;
    std::optional<std::uint64_t> expected;
    bool operator==(const Entry&) const = default;
  };

  void note(std::string text);
  // The notes written since the last call, in order.
  std::vector<std::string> take_notes();
  std::vector<jvr_engine::download::ConnView> connections() const;
  std::vector<Entry> pieces() const;
  std::vector<jvr_engine::download::SegmentView> segments() const;
  std::uint64_t downloaded() const { return received.load(); }
  // The expected size of the joined file, estimated from the pieces finished so far.
  std::optional<std::uint64_t> total(std::size_t count, std::optional<std::uint64_t> known) const;

  std::atomic<std::uint64_t> received{0};
  std::atomic<std::uint64_t> saved{0};
  std::atomic<std::uint64_t> finished{0};

  // For the download's own tasks.
  void reset_pieces(std::size_t count);
  void set_piece(std::size_t index, Entry entry);
  void set_connections(std::vector<jvr_engine::download::ConnView> rows);
  template <class F>
  void with_row(std::size_t connection, F&& change) {
    std::lock_guard guard(lock_);
    if (connection < rows_.size()) change(rows_[connection]);
  }

 private:
  mutable std::mutex lock_;
  std::vector<Entry> pieces_;
  std::vector<jvr_engine::download::ConnView> rows_;
  std::vector<std::string> notes_;
};

}  // namespace jvr_tools::pieces
