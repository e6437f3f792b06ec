#pragma once
// The program's one torrent session: started on first need from the configuration the
// controller keeps current, shared by every torrent download, window and action, and stopped
// when idle or stale. Clones share all state. Include only where asynchronous code is written.

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "jvr_engine/naming/destination.hpp"
#include "jvr_torrent/config.hpp"
#include "skerrydownloadmanager/torrents/act.hpp"
#include "skerrydownloadmanager/torrents/torrent_spec.hpp"

namespace jvr_torrent {
class Torrents;
}

namespace skerrydownloadmanager::torrent_rename {

// `<data>/torrents/session`; none without a data folder.
std::optional<std::filesystem::path> session_dir();
// Forgets the new name remembered for a torrent the list no longer holds.
void on_forget_torrent(std::string_view id);

}  // namespace skerrydownloadmanager::torrent_rename

namespace skerrydownloadmanager::torrents {

using Session = std::shared_ptr<jvr_torrent::Torrents>;

// A finished torrent's file or folder to rename.
struct RenameAsk {
  std::string id;
  std::filesystem::path folder;  // where the torrent's files are
  std::filesystem::path from;
  std::filesystem::path to;
  std::optional<std::vector<std::uint64_t>> files;
  std::optional<jvr_engine::naming::Reservation> reservation;
  bool keep_sharing = false;
  bool is_folder = false;  // the torrent's own folder is renamed
};

// The renamed path or the sentence why not, and a note about the torrent when it could not be
// put back in the session.
struct RenameReply {
  std::expected<std::filesystem::path, std::string> path;
  std::optional<std::string> note;
};
using RenameSender = std::function<void(RenameReply)>;

class Host {
 public:
  struct State;

  // No session yet; the wanted configuration over the torrents folder, none without one.
  static Host make();

  // The running session; none while none runs and while a start or a stop holds the slot.
  Session get() const;
  bool busy(std::string_view id) const;
  // The running session, started when there is none; concurrent callers wait for one start.
  asio::awaitable<std::expected<Session, std::string>> session(Keep keep) const;

  void set_config(std::optional<jvr_torrent::Config> config) const;
  // A session runs with another configuration than the wanted one.
  bool settings_changed() const;
  void set_cap(std::optional<std::uint64_t> bytes_per_second) const;
  void set_upload(std::optional<std::uint64_t> bytes_per_second) const;
  void stop_if_idle(const asio::any_io_executor& runtime, bool stop_idle) const;
  // Stops the session on a task; one that is starting is stopped once its start ends.
  void stop_now(const asio::any_io_executor& runtime) const;
  // Takes a removed download's torrent out of a running session.
  void forget(const asio::any_io_executor& runtime, std::string id, bool delete_files) const;
  // Resumes the finished torrents to share them, or takes them out of the session.
  void set_sharing(const asio::any_io_executor& runtime, Keep keep, std::vector<std::string> ids,
                   bool share) const;

  // Runs the action on a task with the torrent busy; its outcome joins `take_outcomes`.
  void act(const asio::any_io_executor& runtime, const TorrentSpec& spec, Act act, Keep keep) const;
  // The action's work on the blocking pool, with the session a recheck started or the one that
  // runs.
  std::expected<Done, std::string> act_with(const TorrentSpec& spec, const Act& act,
                                            const std::expected<Session, std::string>& got) const;
  std::vector<Outcome> take_outcomes() const;

  // Counts a new run of the torrent and gives its number; `newest_run` tells whether no run of
  // it started after that one.
  std::uint64_t claim_run(std::string_view id) const;
  bool newest_run(std::string_view id, std::uint64_t run) const;

  // Renames on a task with the torrent taken out of the session, so its files are closed, and
  // put back where its files now are while it is to keep sharing. A busy torrent starts
  // nothing: the ask comes back with its reservation.
  std::optional<RenameAsk> rename_finished(const asio::any_io_executor& runtime, RenameAsk ask,
                                           RenameSender reply, Keep keep) const;

 private:
  explicit Host(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

}  // namespace skerrydownloadmanager::torrents
