#include "skerrydownloadmanager/torrents/host.hpp"

#include <asio/post.hpp>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <thread>

#include "jvr_crash/logs/fault.hpp"
#include "jvr_crash/logs/logs.hpp"
#include "jvr_engine/rt/async_mutex.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_torrent/renames.hpp"
#include "jvr_torrent/source.hpp"
#include "jvr_torrent/torrents.hpp"
#include "jvr_torrent/trackers.hpp"
#include "kiln_i18n/fill.hpp"
#include "kiln_os/regular_file.hpp"
#include "kiln_tasks/spawn.hpp"
#include "kiln_text/ascii.hpp"
#include "skerry_rename/rename.hpp"
#include "skerrydownloadmanager/errors/errors.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/settings/network.hpp"
#include "skerrydownloadmanager/torrents/files.hpp"

namespace skerrydownloadmanager::torrent_rename {

std::optional<std::filesystem::path> session_dir() {
  const auto folder = torrents::state_dir();
  if (!folder) return std::nullopt;
  return *folder / "session";
}

void on_forget_torrent(std::string_view id) {
  const auto folder = session_dir();
  if (!folder) return;
  auto map = jvr_torrent::rename_plugin::load_disk_map(*folder);
  const auto key = kiln_text::ascii_lower(kiln_text::trim_ascii(id));
  if (map.erase(key) == 0 && map.erase(std::string(id)) == 0) return;
  jvr_torrent::rename_plugin::save_disk_map(*folder, map);
}

}  // namespace skerrydownloadmanager::torrent_rename

namespace skerrydownloadmanager::torrents {

struct Host::State {
  jvr_engine::rt::AsyncMutex slot_lock;
  Session slot;  // under `slot_lock`
  mutable std::mutex lock;
  std::optional<jvr_torrent::Config> config;
  std::optional<jvr_torrent::Config> running;
  std::optional<std::uint64_t> download_cap;
  std::optional<std::uint64_t> upload_cap;
  // The caps the running session was given last; none before it has any.
  std::optional<std::optional<std::uint64_t>> download_given;
  std::optional<std::optional<std::uint64_t>> upload_given;
  std::set<std::string, std::less<>> busy_ids;
  std::vector<Outcome> outcomes;
  // A stop asked for while a start held the slot, done when that start ends.
  bool stop_asked = false;
  // The number of the newest run of each torrent.
  std::map<std::string, std::uint64_t, std::less<>> runs;
};

namespace {

using Bytes = std::vector<std::uint8_t>;

spdlog::logger& host_log() {
  return jvr_crash::logs::logger("jvr_torrent");
}

void stop_on_task(Session session) {
  // Its look-ups may hold every worker of the pool until they end: they end now.
  session->close();
  asio::post(jvr_engine::rt::blocking_pool(), [session = std::move(session)] { session->stop(); });
}

// The kept .torrent of the id, or the sentence why there is none.
std::expected<Bytes, std::string> kept_bytes(std::string_view id) {
  const auto path = torrent_file(id);
  if (!path) return std::unexpected(std::string(i18n::t("no data folder")));
  const auto text = kiln_os::read_own(*path, jvr_torrent::kMaxKeptTorrent);
  if (!text) return std::unexpected(std::string(i18n::t("the .torrent file kept for it is gone")));
  return Bytes(text->begin(), text->end());
}

std::optional<std::vector<int>> files_of(const TorrentSpec& spec) {
  if (!spec.files) return std::nullopt;
  return std::vector<int>(spec.files->begin(), spec.files->end());
}

// The engine's answer without its value, for the steps that only need its success.
template <class T>
std::expected<void, jvr_torrent::TorrentError> ended(
    std::expected<T, jvr_torrent::TorrentError> result) {
  if (!result) return std::unexpected(result.error());
  return {};
}

template <class T>
std::expected<T, std::string> worded(std::expected<T, jvr_torrent::TorrentError> result) {
  if (!result) return std::unexpected(errors::torrent(result.error()));
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(*result);
  }
}

}  // namespace

// Gets the session, starting it when needed, then hands it to `then` on the blocking pool.
asio::awaitable<void> with_session(Host host, Keep keep,
                                   std::function<void(std::expected<Session, std::string>)> then) {
  auto task = host.session(std::move(keep));
  auto got = co_await std::move(task);
  asio::post(jvr_engine::rt::blocking_pool(),
             [then = std::move(then), got = std::move(got)]() mutable { then(std::move(got)); });
}

namespace {

// with_session as a task of its own. One that throws hands `then` its fault as the session's
// error, so that what waits on it (a busy torrent, a rename's reply) still ends.
void spawn_with_session(const asio::any_io_executor& runtime, const Host& host, Keep keep,
                        std::function<void(std::expected<Session, std::string>)> then) {
  auto failed = [then](const kiln_tasks::Fault& fault) {
    jvr_crash::logs::log_fault(fault);
    asio::post(jvr_engine::rt::blocking_pool(),
               [then, text = fault.text()] { then(std::unexpected(text)); });
  };
  kiln_tasks::spawn(runtime, "torrent session",
                    with_session(host, std::move(keep), std::move(then)), std::move(failed));
}

}  // namespace

Host Host::make() {
  auto state = std::make_shared<State>();
  if (const auto folder = state_dir()) state->config = jvr_torrent::Config::in(*folder);
  return Host(std::move(state));
}

Session Host::get() const {
  auto held = state_->slot_lock.try_lock();
  if (!held) return nullptr;
  return state_->slot;
}

bool Host::busy(std::string_view id) const {
  std::lock_guard guard(state_->lock);
  return state_->busy_ids.contains(id);
}

namespace {

// One start of the session with the slot held: none when a stop came meanwhile, so that the
// caller starts again on the route of now.
std::optional<std::expected<Session, std::string>> start_once(Host::State& state,
                                                              const Keep& keep) {
  using Result = std::expected<Session, std::string>;
  if (!state_dir())
    return Result(std::unexpected(std::string(i18n::t("no data folder for torrents"))));
  const auto bind = route_bind(settings::own_route());
  if (!bind) return Result(std::unexpected(bind.error()));
  std::optional<jvr_torrent::Config> wanted;
  {
    std::lock_guard guard(state.lock);
    wanted = state.config;
    // A stop that came before this start has nothing left to stop.
    state.stop_asked = false;
  }
  if (!wanted) {
    return Result(std::unexpected(std::string(
        i18n::t("Torrent settings say to use the proxy, but Proxy / Socks has no SOCKS5 proxy"))));
  }
  wanted->bind = *bind;
  auto started = jvr_torrent::Torrents::start(*wanted);
  if (!started) {
    return Result(std::unexpected(kiln_i18n::fill(i18n::t("torrents could not start: {error}"),
                                                  {{"error", started.error().text()}})));
  }
  Session session = *started;
  std::optional<std::uint64_t> down;
  std::optional<std::uint64_t> up;
  bool stop = false;
  {
    std::lock_guard guard(state.lock);
    down = state.download_cap;
    up = state.upload_cap;
    stop = std::exchange(state.stop_asked, false);
  }
  if (stop) {
    host_log().info("torrents: a stop came while the session started; stopping it");
    session->stop();
    return std::nullopt;
  }
  // The list's hashes decide: a torrent of the saved session it no longer holds goes.
  for (const auto& hash : session->hashes()) {
    if (keep.contains(hash)) {
      (void)session->pause(hash);
    } else {
      (void)session->remove(hash, false);
    }
  }
  session->set_download_limit(down);
  session->set_upload_limit(up);
  {
    std::lock_guard guard(state.lock);
    state.running = *wanted;
    state.download_given = down;
    state.upload_given = up;
  }
  state.slot = session;
  return Result(session);
}

}  // namespace

asio::awaitable<std::expected<Session, std::string>> Host::session(Keep keep) const {
  auto state = state_;
  auto locking = state->slot_lock.lock();
  auto held = co_await std::move(locking);
  std::optional<std::expected<Session, std::string>> out;
  if (state->slot) out = state->slot;
  while (!out) {
    auto once = [state, keep] { return start_once(*state, keep); };
    auto task = jvr_engine::rt::blocking(std::move(once));
    out = co_await std::move(task);
  }
  co_return std::move(*out);
}

void Host::set_config(std::optional<jvr_torrent::Config> config) const {
  std::lock_guard guard(state_->lock);
  state_->config = std::move(config);
}

bool Host::settings_changed() const {
  if (!get()) return false;
  std::lock_guard guard(state_->lock);
  auto wanted = state_->config;
  // The binding is the start's own, from the route of that moment.
  if (wanted && state_->running) wanted->bind = state_->running->bind;
  return state_->running != wanted;
}

namespace {

// The engine answers a change of its settings on its own thread, which a session restart or
// the add of a torrent of a thousand trackers keeps busy for seconds: the cap is handed on
// once per change, and on the blocking pool, so the UI thread that calls each pass never waits.
void give_cap(Host::State& state, const Session& session, std::optional<std::uint64_t> cap,
              std::optional<std::optional<std::uint64_t>>& given, bool upload) {
  {
    std::lock_guard guard(state.lock);
    if (given == cap) return;
    given = cap;
  }
  asio::post(jvr_engine::rt::blocking_pool(), [session, cap, upload] {
    if (upload)
      session->set_upload_limit(cap);
    else
      session->set_download_limit(cap);
  });
}

}  // namespace

void Host::set_cap(std::optional<std::uint64_t> bytes_per_second) const {
  {
    std::lock_guard guard(state_->lock);
    state_->download_cap = bytes_per_second;
  }
  if (auto session = get())
    give_cap(*state_, session, bytes_per_second, state_->download_given, false);
}

void Host::set_upload(std::optional<std::uint64_t> bytes_per_second) const {
  {
    std::lock_guard guard(state_->lock);
    state_->upload_cap = bytes_per_second;
  }
  if (auto session = get())
    give_cap(*state_, session, bytes_per_second, state_->upload_given, true);
}

void Host::stop_if_idle(const asio::any_io_executor& runtime, bool stop_idle) const {
  if (!stop_idle && !settings_changed()) return;
  stop_now(runtime);
}

void Host::stop_now(const asio::any_io_executor&) const {
  auto held = state_->slot_lock.try_lock();
  if (!held) {
    std::lock_guard guard(state_->lock);
    state_->stop_asked = true;
    return;
  }
  auto session = std::exchange(state_->slot, nullptr);
  held.reset();
  if (!session) return;
  {
    std::lock_guard guard(state_->lock);
    state_->running.reset();
  }
  stop_on_task(std::move(session));
}

void Host::forget(const asio::any_io_executor&, std::string id, bool delete_files) const {
  torrent_rename::on_forget_torrent(id);
  auto session = get();
  if (!session) return;
  asio::post(jvr_engine::rt::blocking_pool(), [session, id = std::move(id), delete_files] {
    // The running session's own memory of the name goes too.
    session->forget_rename(id);
    (void)session->remove(id, delete_files);
  });
}

void Host::set_sharing(const asio::any_io_executor& runtime, Keep keep,
                       std::vector<std::string> ids, bool share) const {
  if (ids.empty()) return;
  if (!share && !get()) return;
  spawn_with_session(runtime, *this, std::move(keep),
                     [ids = std::move(ids), share](std::expected<Session, std::string> got) {
                       if (!got) return;
                       for (const auto& id : ids) {
                         if (share) {
                           (void)(*got)->resume(id);
                         } else {
                           (void)(*got)->remove(id, false);
                         }
                       }
                     });
}

void Host::act(const asio::any_io_executor& runtime, const TorrentSpec& spec, Act act,
               Keep keep) const {
  {
    std::lock_guard guard(state_->lock);
    state_->busy_ids.insert(spec.hash);
  }
  auto finish = [host = *this, spec, act](std::expected<Session, std::string> got) {
    std::expected<Done, std::string> result = std::unexpected(std::string());
    try {
      result = host.act_with(spec, act, got);
    } catch (const std::exception& error) {
      result = std::unexpected(std::string(error.what()));
    }
    std::lock_guard guard(host.state_->lock);
    host.state_->busy_ids.erase(spec.hash);
    host.state_->outcomes.push_back(Outcome{spec.hash, std::move(result), act});
  };
  // Only a recheck starts the session; the other actions work on the one that runs.
  if (std::holds_alternative<Act::Recheck>(act.what)) {
    spawn_with_session(runtime, *this, std::move(keep), std::move(finish));
  } else {
    asio::post(jvr_engine::rt::blocking_pool(),
               [finish = std::move(finish), session = get()] { finish(session); });
  }
}

std::expected<Done, std::string> Host::act_with(
    const TorrentSpec& spec, const Act& act, const std::expected<Session, std::string>& got) const {
  const auto& id = spec.hash;
  if (std::holds_alternative<Act::Recheck>(act.what)) {
    if (!got) return std::unexpected(got.error());
    const auto bytes = kept_bytes(id);
    if (!bytes) return std::unexpected(bytes.error());
    auto& torrents = **got;
    // The engine holds the check of a paused torrent: it then checks in upload mode.
    bool held = !torrents.has(id);
    if (const auto before = torrents.stats(id); !held && before) {
      held = before->phase == jvr_torrent::Phase::Paused;
    }
    const auto done =
        torrents.has(id)
            ? worded(ended(torrents.readd(id, *bytes, true)))
            // Added paused: the engine checks what is there and fetches nothing.
            : worded(ended(torrents.add(*bytes, spec.folder, files_of(spec), true, {})));
    if (!done) return std::unexpected(done.error());
    if (held) (void)torrents.check_only(id);
    return Done{Done::Rechecked{}};
  }
  const Session session = got ? *got : nullptr;
  if (std::holds_alternative<Act::Reannounce>(act.what)) {
    if (session && session->has(id)) {
      if (auto done = worded(session->reannounce(id)); !done) return std::unexpected(done.error());
    }
    return Done{Done::Reannounced{}};
  }
  if (const auto* add = std::get_if<Act::AddTrackers>(&act.what)) {
    const auto old = kept_bytes(id);
    if (!old) return std::unexpected(old.error());
    const auto more = jvr_torrent::trackers::add(*old, add->trackers);
    if (!more) {
      return std::unexpected(
          errors::torrent(jvr_torrent::TorrentError(jvr_torrent::TorrentError::NotATorrent{})));
    }
    const auto gained =
        jvr_torrent::trackers::listed(*more).size() - jvr_torrent::trackers::listed(*old).size();
    if (*more == *old) return Done{Done::TrackersAdded{gained}};
    if (auto saved = save_torrent(id, *more); !saved) return std::unexpected(saved.error());
    if (session && session->has(id)) {
      if (auto done = worded(ended(session->readd(id, *more, false))); !done) {
        return std::unexpected(done.error());
      }
    }
    return Done{Done::TrackersAdded{gained}};
  }
  const auto& files = std::get<Act::Files>(act.what);
  // Without a session the download's record keeps the choice for its next start.
  if (!session) return Done{Done::FilesChosen{}};
  if (!session->has(id)) {
    const auto bytes = kept_bytes(id);
    if (!bytes) return std::unexpected(bytes.error());
    auto added = worded(ended(session->add(*bytes, spec.folder, files.chosen, files.paused, {})));
    if (!added) return std::unexpected(added.error());
    return Done{Done::FilesChosen{}};
  }
  auto chosen =
      worded(session->choose(id, std::set<int>(files.chosen.begin(), files.chosen.end())));
  if (!chosen) return std::unexpected(chosen.error());
  if (files.paused) {
    const auto stats = session->stats(id);
    if (stats && stats->phase == jvr_torrent::Phase::Finished) {
      (void)session->remove(id, false);
    } else {
      (void)session->pause(id);
    }
  }
  return Done{Done::FilesChosen{}};
}

namespace {

constexpr int kRenameTries = 6;
constexpr auto kRenamePause = std::chrono::milliseconds(40);

// The rename itself, retried while the engine may still be closing the files.
std::expected<std::filesystem::path, std::string> rename_now(RenameAsk& ask) {
  namespace rename = skerrydownloadmanager::deferred_rename;
  auto renamed = rename::rename_entry_io(ask.from, ask.to);
  for (int attempt = 1;
       attempt < kRenameTries && !renamed && !renamed.error().is(std::errc::file_exists);
       ++attempt) {
    std::this_thread::sleep_for(kRenamePause);
    renamed = rename::rename_entry_io(ask.from, ask.to);
  }
  if (renamed) {
    ask.reservation.reset();
    return ask.to;
  }
  if (renamed.error().is(std::errc::file_exists)) {
    auto numbered = rename::rename_reserved_or_number(
        ask.from, rename::ReservedTarget{ask.to, std::move(ask.reservation)}, ask.is_folder);
    if (!numbered) return std::unexpected(numbered.error().message);
    return *numbered;
  }
  ask.reservation.reset();
  return std::unexpected(renamed.error().message);
}

RenameReply rename_with(RenameAsk& ask, const Session& session, std::optional<std::string> note) {
  std::optional<jvr_torrent::DetachedTorrent> detached;
  if (session) {
    if (auto taken = session->detach(ask.id)) detached = std::move(*taken);
  }
  auto final_path = rename_now(ask);
  // A renamed folder takes the torrent along; a renamed single file is found under its new
  // name, so the torrent keeps sharing from where it was.
  std::optional<std::filesystem::path> place;
  if (final_path && ask.is_folder) {
    place = *final_path;
  } else if (final_path && detached && ask.keep_sharing && session) {
    session->remember_rename(ask.id, final_path->lexically_relative(ask.folder));
    place = ask.folder;
  } else if (!final_path && detached) {
    place = ask.folder;
  }
  if (ask.keep_sharing && place && session) {
    if (const auto bytes = kept_bytes(ask.id); !bytes) {
      note = bytes.error();
    } else if (auto back = session->attach(ask.id, detached, *bytes, *place,
                                           files_of({.files = ask.files}));
               !back) {
      note = errors::torrent(back.error());
    }
  }
  return RenameReply{std::move(final_path), std::move(note)};
}

}  // namespace

std::optional<RenameAsk> Host::rename_finished(const asio::any_io_executor& runtime, RenameAsk ask,
                                               RenameSender reply, Keep keep) const {
  {
    std::lock_guard guard(state_->lock);
    if (state_->busy_ids.contains(ask.id)) return ask;
    state_->busy_ids.insert(ask.id);
  }
  auto shared = std::make_shared<RenameAsk>(std::move(ask));
  const bool start = shared->keep_sharing && shared->is_folder;
  auto finish = [host = *this, shared, reply = std::move(reply),
                 start](std::expected<Session, std::string> got) {
    std::optional<std::string> note;
    if (start && !got) note = got.error();
    auto answer = rename_with(*shared, got ? *got : nullptr, std::move(note));
    {
      std::lock_guard guard(host.state_->lock);
      host.state_->busy_ids.erase(shared->id);
    }
    if (reply) reply(std::move(answer));
  };
  if (start) {
    spawn_with_session(runtime, *this, std::move(keep), std::move(finish));
  } else {
    asio::post(jvr_engine::rt::blocking_pool(),
               [finish = std::move(finish), session = get()] { finish(session); });
  }
  return std::nullopt;
}

std::uint64_t Host::claim_run(std::string_view id) const {
  std::lock_guard guard(state_->lock);
  const auto it = state_->runs.find(id);
  if (it != state_->runs.end()) return ++it->second;
  state_->runs.emplace(std::string(id), 1);
  return 1;
}

bool Host::newest_run(std::string_view id, std::uint64_t run) const {
  std::lock_guard guard(state_->lock);
  const auto it = state_->runs.find(id);
  return it == state_->runs.end() || it->second == run;
}

std::vector<Outcome> Host::take_outcomes() const {
  std::lock_guard guard(state_->lock);
  return std::exchange(state_->outcomes, {});
}

}  // namespace skerrydownloadmanager::torrents
