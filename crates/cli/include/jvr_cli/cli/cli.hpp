/*
 * Holds one parsed invocation as plain values: a variant-backed command next to the switch that
 * applies to whichever subcommand was chosen. The grammar's parse fills a Cli, and code further on
 * finds the subcommand by asking the command for a given struct or by visiting its variant.
 * Nothing here checks or changes what was typed, so limits on the values have to be enforced by
 * the code that builds or runs the command.
 */
#pragma once
// The command line as read: the global switches and one subcommand with its arguments.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "jvr_engine/dns/choice.hpp"
#include "jvr_engine/download/connections.hpp"
#include "jvr_engine/url/url.hpp"
#include "jvr_engine/verify/hash.hpp"

namespace jvr_cli {

// A new subcommand needs its own struct, with operator==, and a place in Variant; stop_road and
// the download, torrent and helper predicates also sort commands by kind.
class Cmd {
 public:
  struct Get {
    jvr_engine::url::Url url;
    std::filesystem::path output = ".";
    std::uint32_t connections = jvr_engine::download::kDefaultConnections;
    // Still unparsed "Name: value" texts, so a malformed one can sit here until parse_headers
    // refuses it. Their order matters, since a later name replaces an earlier value there.
    std::vector<std::string> headers;
    std::optional<jvr_engine::verify::Hash> checksum;
    jvr_engine::dns::DnsChoice dns;
    // Unset gives the default route in adapter_route; a name that matches no adapter gives a route
    // that refuses every connection, not a fall back to the default.
    std::optional<std::string> adapter;
    // When set, through_account returns the options unchanged, without an unlocker.
    bool direct = false;
    bool operator==(const Get&) const = default;
  };
  struct Status {
    bool operator==(const Status&) const = default;
  };
  // The helper programs' installs.
  struct InstallYtdlp {
    bool operator==(const InstallYtdlp&) const = default;
  };
  struct InstallFfmpeg {
    bool operator==(const InstallFfmpeg&) const = default;
  };
  struct InstallGalleryDl {
    bool operator==(const InstallGalleryDl&) const = default;
  };
  struct GalleryGet {
    std::string url;
    std::filesystem::path output = ".";
    // Unset and 0 are different values: test has_value() before using the number.
    std::optional<std::uint64_t> limit;
    std::optional<std::string> adapter;
    bool operator==(const GalleryGet&) const = default;
  };
  // The videos of pages, through yt-dlp.
  struct VideoInfo {
    std::string url;
    bool operator==(const VideoInfo&) const = default;
  };
  struct VideoGet {
    std::string url;
    // yt-dlp's selector for the best single file holding both picture and sound, so nothing has to
    // be merged.
    std::string format = "b";
    std::filesystem::path output = ".";
    std::string subs = "none";
    bool auto_subs = false;
    bool embed_subs = false;
    std::uint32_t connections = jvr_engine::download::kDefaultConnections;
    std::optional<std::string> adapter;
    bool operator==(const VideoGet&) const = default;
  };
  // `from` counts from 1; without `count` the list is read to its end.
  struct PlaylistInfo {
    std::string url;
    std::uint64_t from = 1;
    std::optional<std::uint64_t> count;
    bool operator==(const PlaylistInfo&) const = default;
  };
  struct PlaylistGet {
    std::string url;
    // Unlike VideoGet's default, this may pick separate video and audio streams to be merged, with
    // the best single file as the fallback after the slash.
    std::string format = "bv*+ba/b";
    std::filesystem::path output = ".";
    std::uint32_t connections = jvr_engine::download::kDefaultConnections;
    std::uint64_t from = 1;
    std::optional<std::uint64_t> count;
    bool operator==(const PlaylistGet&) const = default;
  };
  struct TorrentCreate {
    std::filesystem::path path;    // the file or folder to share
    std::filesystem::path output;  // the .torrent file to write
    bool operator==(const TorrentCreate&) const = default;
  };
  // `source` is a magnet link or the path of a .torrent file.
  struct TorrentInfo {
    std::string source;
    bool operator==(const TorrentInfo&) const = default;
  };
  struct TorrentGet {
    std::string source;
    std::filesystem::path output = ".";
    // By their numbers in the torrent's list; empty for every file.
    std::vector<std::size_t> files;
    std::optional<std::uint64_t> seconds;
    bool use_existing = false;
    bool operator==(const TorrentGet&) const = default;
  };
  // The automation actions on downloads, by id in the order given.
  struct Pause {
    std::vector<std::uint64_t> ids;
    bool operator==(const Pause&) const = default;
  };
  // Has the same field as Pause, Remove and Delete; only the type tells the action apart.
  struct Start {
    std::vector<std::uint64_t> ids;
    bool operator==(const Start&) const = default;
  };
  struct Remove {
    std::vector<std::uint64_t> ids;
    bool operator==(const Remove&) const = default;
  };
  struct Delete {
    std::vector<std::uint64_t> ids;
    bool operator==(const Delete&) const = default;
  };
  struct Pair {
    bool operator==(const Pair&) const = default;
  };
  struct Api {
    std::string state;  // "on" or "off"
    bool operator==(const Api&) const = default;
  };
  struct Resume {
    std::filesystem::path state;
    std::uint32_t connections = jvr_engine::download::kDefaultConnections;
    std::vector<std::string> headers;
    bool direct = false;
    bool operator==(const Resume&) const = default;
  };
  using Variant =
      std::variant<Get, Status, InstallYtdlp, InstallFfmpeg, InstallGalleryDl, GalleryGet,
                   VideoInfo, VideoGet, PlaylistInfo, PlaylistGet, TorrentCreate, TorrentInfo,
                   TorrentGet, Pause, Start, Remove, Delete, Pair, Api, Resume>;

  // Implicit, so a subcommand struct converts straight to a Cmd. Without the constraint, copying a
  // non-const Cmd would choose this forwarding constructor over the copy constructor.
  template <class V>
  requires std::is_constructible_v<Variant, V&&> Cmd(V&& value) : value_(std::forward<V>(value)) {}

  const Variant& value() const { return value_; }
  // Null when another subcommand is held. The pointer refers into this Cmd, so it must not outlive
  // it or an assignment to it.
  template <class V>
  const V* get_if() const {
    return std::get_if<V>(&value_);
  }
  // The held kind is compared before the fields: Pause with ids {3} differs from Start with ids
  // {3}.
  bool operator==(const Cmd&) const = default;

 private:
  Variant value_;
};

// Cmd has no default constructor, so a Cli can't be made without a command.
struct Cli {
  bool json = false;
  Cmd command;

  bool operator==(const Cli&) const = default;
};

}  // namespace jvr_cli
