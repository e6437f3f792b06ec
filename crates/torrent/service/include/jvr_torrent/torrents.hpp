#pragma once
// The torrent service: one running libtorrent session, the watch that copies every torrent's
// numbers into a snapshot, and the operations on its torrents. Operations block while the
// engine answers: callers run them on the runtime's pool for blocking work. Trackers speak TLS
// through libtorrent's own client with the system's certificate store, as libtorrent offers no
// hook for the program's own set-up.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "jvr_torrent/config.hpp"
#include "jvr_torrent/meta.hpp"
#include "jvr_torrent/source.hpp"
#include "jvr_torrent/stats.hpp"
#include "jvr_torrent/torrent_error.hpp"

namespace jvr_torrent {

inline constexpr const char* kClientName = "SkerryDownloadManager/1.0";
inline constexpr const char* kListenPortFile = "listen-port";
inline constexpr const char* kDhtFile = "dht.json";

// What every operation answers once its session has stopped, also one that was under way.
TorrentError stopped_error();

// The four public DHT bootstrap nodes as "host:port".
std::vector<std::string> bootstrap_nodes(const Config& config);
// The port the last session listened on; none when the file is missing, garbled or 0.
std::optional<std::uint16_t> saved_port(const std::filesystem::path& folder);
// The DHT state the last session saved (bencoded); none when the file is missing or refused.
std::optional<std::string> saved_dht(const std::filesystem::path& folder);

// A SOCKS5 proxy address taken apart; none when it does not read as one.
struct ProxyAddress {
  std::string host;
  std::uint16_t port = 0;
  std::string user;
  std::string password;
};
std::optional<ProxyAddress> proxy_address(std::string_view text);

// Counters the engine fills while it looks for a magnet link's file list.
struct Lookup {
  std::atomic<std::uint32_t> trackers{0};
  std::atomic<bool> dht_on{false};
  // The nodes the session's DHT knows, over all its routing tables.
  std::atomic<std::uint32_t> dht_nodes{0};
  // Peers as the trackers, the DHT and the local network gave them, counted per answer.
  std::atomic<std::uint32_t> from_trackers{0};
  std::atomic<std::uint32_t> from_dht{0};
  std::atomic<std::uint32_t> from_local{0};
  std::atomic<std::uint32_t> peers_found{0};
  std::atomic<std::uint32_t> peers_connected{0};
  // Set by the caller to give up early: the look-up then ends as one that ran out of time.
  std::atomic<bool> given_up{false};
};

// The piece order: 0 in order, 1 in order with the first and last pieces first, 2 the engine's.
inline constexpr std::uint8_t kNormalOrder = 2;

// None or 0 is no limit; any other value is kept between 16 KiB/s and 4 GiB/s.
std::uint64_t normal_limit(std::optional<std::uint64_t> limit);

// A download and an upload limit in bytes per second; none is no limit.
using Limits = std::pair<std::optional<std::uint64_t>, std::optional<std::uint64_t>>;

// What a torrent taken out of the session needs to come back as it was.
struct DetachedTorrent {
  std::optional<std::vector<int>> only_files;
  bool paused = false;
  std::optional<Limits> limits;
  std::uint8_t order = kNormalOrder;
  // The resume record as it was on disk.
  std::optional<std::vector<std::uint8_t>> bitfield;
};

// A torrent's files as the snapshot's torrent holds them, renames applied.
struct SeenFiles {
  std::vector<FileEntry> files;
  std::optional<std::vector<int>> only_files;
  std::uint32_t piece_length = 0;
};

class Torrents {
 public:
  struct Impl;

  static std::expected<std::shared_ptr<Torrents>, TorrentError> start(Config config);
  // Saves every torrent's resume record and the DHT state, then ends the engine's work.
  void stop();
  // Refuses new calls and ends the look-ups waiting for peers, without waiting: the first
  // step of `stop`, for a caller whose workers those look-ups may be holding.
  void close();
  ~Torrents();

  const std::filesystem::path& session_dir() const;
  bool proxied() const;
  // The TCP port peers reach the session on; none without a listener.
  std::optional<std::uint16_t> listen_port() const;

  std::expected<std::string, TorrentError> add(std::span<const std::uint8_t> bytes,
                                               const std::filesystem::path& folder,
                                               std::optional<std::vector<int>> files, bool paused,
                                               const std::vector<Endpoint>& peers);
  std::expected<Meta, TorrentError> metadata(const Source& source, std::chrono::milliseconds limit,
                                             const std::shared_ptr<Lookup>& lookup = {});
  // A torrent still starting is paused once it has started, unless a resume comes first.
  std::expected<void, TorrentError> pause(std::string_view id);
  std::expected<void, TorrentError> resume(std::string_view id);
  // Lets a paused torrent's pieces be checked without fetching any; a resume ends that.
  std::expected<void, TorrentError> check_only(std::string_view id);
  std::expected<void, TorrentError> remove(std::string_view id, bool delete_files);
  std::expected<void, TorrentError> choose(std::string_view id, const std::set<int>& chosen);
  // Puts the torrent back with new bytes (more trackers, the same hash), where it was, with
  // its files, pause, limits and order; `recheck` drops its record so every piece is checked.
  std::expected<std::string, TorrentError> readd(std::string_view id,
                                                 std::span<const std::uint8_t> bytes, bool recheck);
  std::expected<std::string, TorrentError> readd_now(std::string_view id,
                                                     std::span<const std::uint8_t> bytes,
                                                     bool recheck);
  // Asks the trackers again; a torrent that is not live is left alone.
  std::expected<void, TorrentError> reannounce(std::string_view id);
  // Takes the torrent out so its files are closed; none when the session does not hold it.
  std::expected<std::optional<DetachedTorrent>, TorrentError> detach(std::string_view id);
  std::expected<void, TorrentError> attach(std::string_view id,
                                           const std::optional<DetachedTorrent>& detached,
                                           std::span<const std::uint8_t> bytes,
                                           const std::filesystem::path& folder,
                                           std::optional<std::vector<int>> files);
  std::expected<void, TorrentError> set_order(std::string_view id, std::uint8_t order);
  std::expected<void, TorrentError> set_torrent_limits(std::string_view id,
                                                       std::optional<std::uint64_t> download,
                                                       std::optional<std::uint64_t> upload);
  std::optional<Limits> torrent_limits(std::string_view id) const;
  void set_download_limit(std::optional<std::uint64_t> limit);
  // The session-wide download limit in force; none without one.
  std::optional<std::uint64_t> download_limit() const;
  void set_upload_limit(std::optional<std::uint64_t> limit);

  bool has(std::string_view id) const;
  std::vector<std::string> hashes() const;
  std::optional<Stats> seen(std::string_view id) const;
  // The single file of the torrent goes by this path below its folder from its next add on.
  void remember_rename(std::string_view id, const std::filesystem::path& path);
  void forget_rename(std::string_view id);
  // None when the snapshot does not hold the id or its file list is not known yet.
  std::optional<SeenFiles> seen_files(std::string_view id) const;
  Swarm seen_swarm(std::string_view id) const;
  std::expected<Stats, TorrentError> stats(std::string_view id) const;
  void refresh(std::string_view id);

  explicit Torrents(std::unique_ptr<Impl> impl);

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace jvr_torrent
