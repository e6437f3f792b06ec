#pragma once
// What a running torrent service holds, for this library's sources only.

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <libtorrent/add_torrent_params.hpp>
#include <libtorrent/session.hpp>
#include <libtorrent/torrent_handle.hpp>
#include <libtorrent/torrent_info.hpp>

#include "jvr_torrent/id.hpp"
#include "jvr_torrent/renames.hpp"
#include "jvr_torrent/stats.hpp"
#include "jvr_torrent/torrents.hpp"
#include "jvr_torrent/watch.hpp"

namespace jvr_torrent {

namespace watch {
struct Handle {
  lt::torrent_handle torrent;
  // The metadata as the watch read it: asking the handle waits for the engine's thread.
  std::shared_ptr<const lt::torrent_info> info;
};
}  // namespace watch

struct Torrents::Impl {
  Config config;
  std::filesystem::path session_dir;
  bool proxied = false;
  std::unique_ptr<lt::session> session;
  std::optional<std::uint16_t> port;
  Samples samples;
  rename_plugin::RenameMap renames;
  std::optional<watch::Watch> watch;
  // One add reaches the engine at a time.
  std::mutex adding;
  std::mutex pausing_lock;
  std::set<std::string, std::less<>> pausing;
  // Alerts have one reader at a time; waiters learn of new ones through `events`.
  std::mutex alerts;
  std::mutex events_lock;
  std::condition_variable events;
  std::uint64_t answered_saves = 0;
  // Resume records written or refused, per torrent, under `events_lock`.
  std::map<std::string, std::uint64_t, std::less<>> saves_of;
  // The peers each torrent was given or connected to, for the times it is added again.
  mutable std::mutex known_lock;
  std::map<std::string, std::vector<Endpoint>, std::less<>> known;
  // The piece order each torrent was given; the engine keeps only its flags.
  mutable std::mutex orders_lock;
  std::map<std::string, std::uint8_t, std::less<>> orders;
  // The magnet look-ups running, by info hash, which the alerts' peer counts go to; and the
  // node count of each of the DHT's routing tables, by the socket it runs on.
  std::mutex lookups_lock;
  std::map<lt::sha1_hash, std::shared_ptr<Lookup>> lookups;
  std::vector<std::pair<lt::udp::endpoint, std::uint32_t>> dht_tables;
  std::atomic<std::uint32_t> dht_nodes{0};
  std::chrono::steady_clock::time_point last_save = std::chrono::steady_clock::now();
  bool stopped = false;
  // The operations in the engine now; once `closing` is set none starts and `stop` waits for
  // these to end before it takes the engine down under them.
  std::mutex uses_lock;
  std::condition_variable uses_ended;
  std::size_t uses = 0;
  std::atomic<bool> closing{false};

  // Reads and answers the alerts waiting now; the watch does it every pass.
  void pump();
  void pump_once();
  // Asks for the resume record of every torrent that changed; how many were asked.
  std::size_t save_all();
  void write_session_file();
  // Asks for the torrent's resume record and waits until it is written, ten seconds at most.
  void save_one(const lt::torrent_handle& handle);
  std::uint8_t order_of(std::string_view id) const;
  void know(const std::string& id, const std::vector<Endpoint>& peers);
  std::vector<Endpoint> known_of(std::string_view id) const;
};

// Whether the session still takes operations; an operation that gets true holds a use until
// `leave`.
bool enter(Torrents::Impl& impl);
void leave(Torrents::Impl& impl);
// What the engine threw, as the operations' error: a torrent that left the session under a
// call is one the list no longer holds.
TorrentError thrown_error(const std::exception& error);

// One operation's use of the session, held while it asks the engine.
class EngineUse {
 public:
  explicit EngineUse(Torrents::Impl& impl) : impl_(impl), held_(enter(impl)) {}
  ~EngineUse() {
    if (held_) leave(impl_);
  }
  EngineUse(const EngineUse&) = delete;
  EngineUse& operator=(const EngineUse&) = delete;
  explicit operator bool() const { return held_; }

 private:
  Torrents::Impl& impl_;
  bool held_;
};

// Runs one operation's requests to the engine while the session is up. libtorrent throws for
// a handle whose torrent or session is gone; nothing it throws reaches the operation's caller.
template <class Work>
auto engine_call(Torrents::Impl& impl, Work&& work) -> decltype(work()) {
  using Result = decltype(work());
  const EngineUse use(impl);
  if (!use) return Result(std::unexpected(stopped_error()));
  try {
    return work();
  } catch (const std::exception& error) {
    return Result(std::unexpected(thrown_error(error)));
  }
}

// The same for an operation whose answer has no error: what `fallback` answers when the
// session has stopped or the engine failed.
template <class Work, class Fallback>
auto engine_call_or(Torrents::Impl& impl, Fallback&& fallback, Work&& work) -> decltype(work()) {
  const EngineUse use(impl);
  if (!use) return fallback();
  try {
    return work();
  } catch (const std::exception&) {
    return fallback();
  }
}

// The chosen files' indexes; none when every file is chosen.
std::optional<std::vector<int>> chosen_of(const lt::torrent_handle& handle);
// The torrent's numbers, chosen files and handle, without its swarm.
std::shared_ptr<const watch::Seen> read_one(const lt::torrent_handle& handle, const std::string& id,
                                            Samples& samples);
watch::Map read_all(lt::session& session, Samples& samples, const watch::Asked& asked);
// libtorrent writes a torrent of several files below a folder of its name in the save path;
// the program names that folder itself, so its files land at `folder` joined with their paths.
void place_in(lt::add_torrent_params& params, const std::filesystem::path& folder);
// The folder a torrent's files are below, as `place_in` was given it.
std::filesystem::path folder_of(const lt::torrent_handle& handle, const std::string& save_path);
// The remembered new path of a single-file torrent's file, for every add and every resume.
void apply_renames(Torrents::Impl& impl, const std::string& id, lt::add_torrent_params& params);
// The session's torrent of a parsed id; an invalid handle when it holds none.
lt::torrent_handle find(const lt::session& session, const TorrentRef& ref);
EngineStatus engine_status(const lt::torrent_handle& handle, const lt::torrent_status& status);
std::vector<Peer> peers_of(const lt::torrent_handle& handle);
std::vector<std::string> trackers_of(const lt::torrent_handle& handle);
std::vector<bool> pieces_of(const lt::torrent_status& status);

}  // namespace jvr_torrent
