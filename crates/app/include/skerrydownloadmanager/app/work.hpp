#pragma once
// Group C of the application state: running work that reports back.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "jvr_debrid/debrid.hpp"
#include "jvr_engine/dns/choice.hpp"
#include "jvr_engine/download/proxy.hpp"
#include "jvr_engine/net/route.hpp"
#include "jvr_ipc/channel.hpp"
#include "jvr_platform/copy_keeping.hpp"
#include "jvr_remote/remote.hpp"
#include "jvr_torrent/meta.hpp"
#include "skerrydownloadmanager/app/clock.hpp"
#include "skerrydownloadmanager/app/rss_event.hpp"
#include "skerrydownloadmanager/app/trashing.hpp"
#include "skerrydownloadmanager/cnl/cnl.hpp"
#include "skerrydownloadmanager/extractq/extractq.hpp"
#include "skerrydownloadmanager/model/item.hpp"
#include "skerrydownloadmanager/rss/store.hpp"
#include "skerrydownloadmanager/transfer/transfer.hpp"
#include "skerrydownloadmanager/wake/wake.hpp"

namespace jvr_engine::limiter {
class Limiter;
}
namespace jvr_engine::hosts {
class HostLimits;
}
namespace skerrydownloadmanager::netwatch {
class NetWatch;
}
namespace skerrydownloadmanager::torrents {
class Host;
struct LookupSlot;
}  // namespace skerrydownloadmanager::torrents
namespace skerrydownloadmanager::help {
struct Slot;
}
namespace jvr_torrent {
struct Lookup;
}
namespace jvr_torrent::blocklist {
class RefreshState;
}

namespace skerrydownloadmanager::app {

struct FileMove {
  std::uint64_t id = 0;
  std::filesystem::path target;
  // Moved, with what the target could not keep of the file; else the error.
  jvr_ipc::Receiver<std::expected<jvr_platform::Unkept, std::string>> done;
};

// A rename thread's answer: the new path or the error, and an optional second text.
using RenameResult =
    std::pair<std::expected<std::filesystem::path, std::string>, std::optional<std::string>>;

struct FinishedRename {
  std::uint64_t id = 0;
  jvr_ipc::Receiver<RenameResult> done;
};

struct FreeSpace {
  std::mutex lock;
  std::optional<Clock::time_point> measured;
  std::optional<std::uint64_t> bytes;
};

// A torrent that a remote request or a headless add handed over: its metadata look-up and what
// the request chose for it.
struct RemoteTorrent {
  std::shared_ptr<torrents::LookupSlot> slot;
  // Given up when the program stops: a magnet nobody serves never holds the stop back.
  std::shared_ptr<jvr_torrent::Lookup> lookup;
  std::optional<model::Category> category;
  bool later = false;
  std::size_t queue = 0;
  bool from_magnet = false;
  std::string_view source;  // who asked, as its log lines name it
  std::string asked;        // the magnet or file as it came, for the same lines
  std::string hash;         // a magnet's info hash as the torrent library reads it
  // The info hash its waiting record in the torrents folder goes by; empty when none is kept.
  std::string kept;
};

// A waiting record whose torrent became a row: it goes once a save of the list holds the row.
struct SettledWaiting {
  std::string hash;
  std::uint64_t save = 0;  // the list save that holds it; 0 until one is queued
};

// A row started while the downloads' share of the open files could not hold its connections:
// it waits, in the order of its start, until one ends.
struct ShortOfFiles {
  std::uint64_t id = 0;
  std::size_t need = 0;  // what it takes of the budget
  bool show = false;     // its start opens its download window, as the start that waited asked
};

struct Work {
  std::uint64_t next_queue_key = 1;  // the run-time key the next keyless queue gets
  std::deque<ShortOfFiles> short_of_files;
  std::vector<FileMove> moves;
  // The files of rows removed with their files, on their way to a trash.
  Trashing trashing;
  std::vector<FinishedRename> finished_renames;
  std::vector<std::uint64_t> deferred_waiting;
  extractq::Extracts extracts;
  transfer::Importing importing;
  std::shared_ptr<jvr_engine::limiter::Limiter> limiter;
  std::map<std::uint64_t, std::pair<std::optional<std::uint64_t>, std::optional<std::uint64_t>>>
      helper_limits;
  std::map<std::uint64_t, std::optional<std::uint64_t>> helper_shares;
  std::vector<std::uint64_t> limit_restarts;
  std::map<std::uint64_t, std::optional<std::uint64_t>> limit_overrides;
  std::shared_ptr<jvr_engine::hosts::HostLimits> host_limits;
  std::optional<jvr_engine::net::Route> route;
  // The proxy and DNS choices the running downloads were started with; none before the first
  // tick.
  std::optional<jvr_engine::download::Proxy> proxy_in_force;
  std::optional<jvr_engine::dns::DnsChoice> dns_in_force;
  std::shared_ptr<netwatch::NetWatch> net_watch;
  std::shared_ptr<FreeSpace> free_space_slot = std::make_shared<FreeSpace>();
  // The one torrent session's host; none only before the assembly.
  std::shared_ptr<torrents::Host> torrents;
  // Set while a blocklist refresh runs: at most one at a time.
  std::shared_ptr<jvr_torrent::blocklist::RefreshState> blocklist_busy;
  // Torrents whose last action may start a piece check; true: its end is noted.
  std::map<std::string, bool> torrent_checks;
  // The session's upload total of each torrent as last seen.
  std::map<std::string, std::uint64_t> sent_totals;
  Clock::time_point accounted_at = Clock::now();
  Clock::time_point counts_saved_at = Clock::now();
  // False once the rows' session counts were cleared with no session running: only a
  // session sets them again, and a list of thousands need not be walked every frame.
  bool session_counts_shown = true;
  std::optional<Clock::time_point> idle_since;
  // Peers a look-up met, handed to the first start of the torrent it added.
  std::map<std::string, std::vector<jvr_torrent::Endpoint>> first_peers;
  // The program's one debrid registry; tasks get copies of its handles.
  jvr_debrid::Debrid debrid;
  // From the start until the first hand-over of the accounts takes it: links started before
  // then wait for the accounts' host lists.
  std::optional<jvr_debrid::Debrid::HostsExpected> debrid_first;
  // The remote-control service; none without a data folder or a runtime.
  std::optional<jvr_remote::Remote> remote;
  // Torrents a remote request or a headless add handed over, waiting for their metadata.
  std::vector<RemoteTorrent> remote_lookups;
  std::vector<SettledWaiting> settled_waiting;
  // The waiting records of an earlier run are taken up once, at the first tick.
  bool waiting_taken_up = false;
  // The Click'n'Load receiver and its questions; `cnl_held` keeps it off for the whole run.
  cnl::Cnl cnl;
  bool cnl_held = false;
  rss::Store rss;
  std::shared_ptr<RssEvents> rss_events = std::make_shared<RssEvents>();
  // Feeds whose fetch is in flight.
  std::set<std::uint64_t> rss_fetches;
  // Why the store must not be saved: its file could neither be read nor set aside.
  std::optional<std::string> rss_hold;
  // The running automatic update check's slot.
  std::shared_ptr<help::Slot> update_found;
  wake::Waker wake;
  // The local seconds since midnight the queue runner's last tick saw.
  std::optional<std::uint32_t> last_tick_secs;
};

}  // namespace skerrydownloadmanager::app
