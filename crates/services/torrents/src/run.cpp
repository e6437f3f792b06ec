/*
 * Runs one torrent through the host's session and reports on it as a download. Run::start spawns a
 * task that waits for the session, then finish_start, on the blocking pool, resumes or adds the
 * torrent and turns the state to Running or Failed. Setters store their value and pass it on only
 * when Running; finish_start hands over what was stored before that. The Run and its background
 * work share one Shared, with a mutex for each changing part. Where locks nest, the order is
 * limits_lock, order_lock, state_lock.
 */
#include "skerrydownloadmanager/torrents/run.hpp"

#include <arpa/inet.h>

#include <algorithm>

#include <asio/post.hpp>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "jvr_crash/logs/fault.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_platform/mark_downloaded.hpp"
#include "jvr_torrent/source.hpp"
#include "jvr_torrent/torrents.hpp"
#include "kiln_os/regular_file.hpp"
#include "kiln_tasks/spawn.hpp"
#include "kiln_text/ascii.hpp"
#include "skerrydownloadmanager/errors/errors.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/root/offscreen.hpp"
#include "skerrydownloadmanager/torrents/files.hpp"

namespace skerrydownloadmanager::torrents {

using DlState = jvr_engine::download::RunState;

// Held jointly by the Run and its posted work, so it lasts as long as either needs it. The fields
// before the first mutex are set in Run::start before the task is spawned and not reassigned
// later, which is why they have no lock.
struct Run::Shared {
  explicit Shared(Host host_) : host(std::move(host_)) {}
  asio::any_io_executor runtime;
  Host host;
  std::string id;
  jvr_engine::url::Url url;
  std::filesystem::path folder;
  bool keep_sharing = false;
  Marker mark;
  std::optional<std::vector<std::uint64_t>> files;
  std::vector<jvr_torrent::Endpoint> peers;
  // Which of the torrent's runs this is, as the host counts them.
  std::uint64_t generation = 0;

  std::mutex stopped_lock;
  // Goes from false to true and never back.
  bool stopped = false;
  // The highest phase number for which marking was posted, with 0 for none yet. mark_when only
  // raises it.
  std::atomic<std::uint8_t> marked{0};
  std::mutex state_lock;
  torrents::RunState state;
  std::mutex limits_lock;
  // Download limit first, upload limit second. They sit under one lock because the session takes
  // both in one call.
  std::pair<std::optional<std::uint64_t>, std::optional<std::uint64_t>> limits;
  std::mutex order_lock;
  std::uint8_t order = 2;
  std::mutex last_lock;
  // Bytes done and total from the latest reading. snapshot falls back on them while the host is
  // busy with the torrent or once the session no longer knows it.
  std::pair<std::uint64_t, std::optional<std::uint64_t>> last{0, std::nullopt};
};

namespace {

std::optional<jvr_torrent::Endpoint> endpoint_of(std::string_view text) {
  const auto colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  auto host = text.substr(0, colon);
  const auto port_text = text.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  } else if (host.find(':') != std::string_view::npos) {
    return std::nullopt;
  }
  unsigned port = 0;
  // The whole text must be digits: "80x" stops early and an empty port fails. 70000 parses but is
  // refused below, before the cast to 16 bits could turn it into 4464.
  const auto [end, error] =
      std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
  if (error != std::errc() || end != port_text.data() + port_text.size() || port == 0 ||
      port > 65535) {
    return std::nullopt;
  }
  const std::string address(host);
  // An in6_addr has room for either family. The parsed bytes are dropped: the call only checks the
  // form, so host names are refused here without a DNS query.
  in6_addr parsed{};
  const bool v6 = address.find(':') != std::string::npos;
  if (::inet_pton(v6 ? AF_INET6 : AF_INET, address.c_str(), &parsed) != 1) return std::nullopt;
  return jvr_torrent::Endpoint{std::string(host), static_cast<std::uint16_t>(port)};
}

std::optional<std::vector<std::uint8_t>> read_kept(const std::filesystem::path& path) {
  const auto text = kiln_os::read_own(path, jvr_torrent::kMaxKeptTorrent);
  if (!text) return std::nullopt;
  return std::vector<std::uint8_t>(text->begin(), text->end());
}

// Puts the torrent into the session: resumed when the session holds it, else added from the
// kept .torrent. The sentence of a failure.
std::expected<void, std::string> put_in(const std::shared_ptr<Run::Shared>& shared,
                                        const Session& session,
                                        const std::optional<std::vector<std::uint64_t>>& files) {
  const auto& id = shared->id;
  if (session->has(id)) {
    {
      // Held across the call, so that Run::set_order can't store and send a newer order between
      // the read here and the session's call.
      std::lock_guard guard(shared->order_lock);
      (void)session->set_order(id, shared->order);
    }
    // A torrent the session already holds is just resumed: the folder, the file choice and the
    // peers are passed only when adding.
    if (auto resumed = session->resume(id); !resumed) {
      return std::unexpected(errors::torrent(resumed.error()));
    }
    return {};
  }
  if (!state_dir()) return std::unexpected(std::string(i18n::t("no data folder")));
  const auto path = torrent_file(id);
  const auto bytes = path ? read_kept(*path) : std::nullopt;
  if (!bytes) return std::unexpected(std::string(i18n::t("the .torrent file kept for it is gone")));
  // Stays empty when no choice was made, which is not the same as a choice of no files.
  std::optional<std::vector<int>> chosen;
  if (files) chosen.emplace(files->begin(), files->end());
  // The magnet link's own peers come with every start: they may be the torrent's only source.
  auto peers = shared->peers;
  // Works on a copy of the run's peers and skips those already listed, so a peer named both by the
  // caller and by the link is passed once.
  for (auto& peer : own_peers(shared->url)) {
    if (std::ranges::find(peers, peer) == peers.end()) peers.push_back(std::move(peer));
  }
  for (auto& peer : lab_peers()) {
    if (std::ranges::find(peers, peer) == peers.end()) peers.push_back(std::move(peer));
  }
  auto added = session->add(*bytes, shared->folder, std::move(chosen), false, peers);
  if (!added) return std::unexpected(errors::torrent(added.error()));
  return {};
}

// The end of the start, on the blocking pool, with the session the host gave or its sentence.
void finish_start(const std::shared_ptr<Run::Shared>& shared,
                  const std::expected<Session, std::string>& got) {
  // Stopped while it waited for the session or a worker, and a newer run of the torrent has
  // started since: that one has the torrent now, and a pause from this one would stop it.
  const auto superseded = [&] {
    std::lock_guard guard(shared->stopped_lock);
    return shared->stopped && !shared->host.newest_run(shared->id, shared->generation);
  };
  // A stopped run that is still the newest goes on, puts the torrent in and quietens it at the
  // end.
  if (superseded()) return;
  const auto put = got ? put_in(shared, *got, shared->files)
                       : std::expected<void, std::string>(std::unexpected(got.error()));
  if (!put) {
    std::lock_guard guard(shared->state_lock);
    shared->state.value = torrents::RunState::Failed{put.error()};
    return;
  }
  const auto& session = *got;
  {
    // Both locks span the switch to Running and the hand-over. A setter either stored its value
    // before, and it is sent here, or waits, finds the run Running and sends its own. Without
    // them, an older limit could overwrite a newer one in the session.
    std::lock_guard limits(shared->limits_lock);
    std::lock_guard order(shared->order_lock);
    {
      std::lock_guard guard(shared->state_lock);
      shared->state.value = torrents::RunState::Running{session};
    }
    (void)session->set_torrent_limits(shared->id, shared->limits.first, shared->limits.second);
    (void)session->set_order(shared->id, shared->order);
  }
  bool stopped = false;
  {
    // Read only after Running is set, while cancel sets the flag first and looks for the session
    // second. Whichever way the two interleave, at least one of them sees the other, so a stop
    // isn't lost.
    std::lock_guard guard(shared->stopped_lock);
    stopped = shared->stopped;
  }
  // A stop that came while it started: the torrent it just resumed or added goes quiet too.
  if (!stopped || superseded()) return;
  const auto seen = session->seen(shared->id);
  // As in cancel, a finished torrent leaves the session. Any other is paused, also when the
  // session has no numbers for it.
  if (seen && seen->phase == jvr_torrent::Phase::Finished) {
    (void)session->remove(shared->id, false);
  } else {
    (void)session->pause(shared->id);
  }
}

// Only waits for the session here. The rest reads the kept file and calls the session, so it goes
// to the blocking pool, with copies that don't depend on this coroutine's frame.
asio::awaitable<void> start_task(std::shared_ptr<Run::Shared> shared, Keep keep) {
  auto task = shared->host.session(std::move(keep));
  auto got = co_await std::move(task);
  asio::post(jvr_engine::rt::blocking_pool(),
             [shared, got = std::move(got)] { finish_start(shared, got); });
}

}  // namespace

// The result is dropped, so a file that can't be marked doesn't fail the download.
void mark_always(const std::filesystem::path& file, std::string_view address) {
  (void)jvr_platform::mark_downloaded(file, address);
}

std::vector<jvr_torrent::Endpoint> peers_of_text(std::string_view text) {
  std::vector<jvr_torrent::Endpoint> out;
  while (true) {
    // Without a comma this is npos, and substr then takes all the rest as the last entry.
    const auto comma = text.find(',');
    if (auto peer = endpoint_of(kiln_text::trim_ascii(text.substr(0, comma)))) {
      out.push_back(std::move(*peer));
    }
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return out;
}

// Takes one peer from each x.pe parameter of a magnet link. Other addresses give none, so put_in
// can call this for any torrent.
std::vector<jvr_torrent::Endpoint> own_peers(const jvr_engine::url::Url& address) {
  std::vector<jvr_torrent::Endpoint> out;
  if (address.scheme() != "magnet" || !address.query()) return out;
  for (const auto& [name, value] : jvr_engine::url::query_pairs(*address.query())) {
    if (name != "x.pe") continue;
    if (auto peer = endpoint_of(kiln_text::trim_ascii(value))) out.push_back(std::move(*peer));
  }
  return out;
}

std::vector<jvr_torrent::Endpoint> lab_peers() {
#ifdef JVR_TEST_HOOKS
  // Only a test build reads it: elsewhere it would hand every torrent, and its hash, to
  // whoever sets the environment.
  if (!offscreen()) return {};
  const char* text = std::getenv("JVR_LAB_PEERS");
  if (text == nullptr) return {};
  return peers_of_text(text);
#else
  return {};
#endif
}

std::shared_ptr<Run> Run::start(Start start) {
  auto shared = std::make_shared<Shared>(start.host);
  shared->runtime = start.runtime;
  shared->id = start.spec.hash;
  // Needs the id, and has to come before the spawn: finish_start compares this number with the
  // host's newest to see whether a later run has taken the torrent over.
  shared->generation = shared->host.claim_run(shared->id);
  shared->url = start.url;
  shared->folder = start.spec.folder;
  shared->keep_sharing = start.keep_sharing;
  shared->mark = std::move(start.mark);
  shared->limits = {start.download_limit, start.spec.upload_limit};
  shared->order = order_of(start.spec);
  shared->files = start.spec.files;
  shared->peers = std::move(start.peers);
  // A start that throws fails the run with the fault's text, so that it never stays starting.
  auto failed = [shared](const kiln_tasks::Fault& fault) {
    jvr_crash::logs::log_fault(fault);
    std::lock_guard guard(shared->state_lock);
    shared->state.value = torrents::RunState::Failed{fault.text()};
  };
  kiln_tasks::spawn(start.runtime, "torrent start", start_task(shared, std::move(start.keep)),
                    std::move(failed));
  // Returns without waiting for the start, so session() can be null for a while and callers have
  // to allow for that.
  return std::make_shared<Run>(std::move(shared));
}

// Null unless the run is Running. It takes state_lock, which isn't recursive, so don't call it
// with that lock held; limits_lock and order_lock may be held.
Session Run::session() const {
  std::lock_guard guard(shared_->state_lock);
  if (const auto* running = std::get_if<torrents::RunState::Running>(&shared_->state.value)) {
    return running->session;
  }
  return nullptr;
}

// The first answer that fits wins: a stop, then the host being busy, then a start under way or
// failed, then the session's numbers, then the last known ones. A stopped run therefore reads as
// Stopped even if its start failed.
jvr_engine::download::Snapshot Run::snapshot(const jvr_engine::url::Url&) {
  jvr_engine::download::Snapshot out;
  out.url = shared_->url;
  out.state = DlState::Starting;
  out.resumable = jvr_engine::download::Resumable::Yes;
  const auto session = this->session();
  const auto numbers = session ? session->seen(shared_->id) : std::nullopt;
  bool stopped = false;
  {
    std::lock_guard guard(shared_->stopped_lock);
    stopped = shared_->stopped;
  }
  if (stopped) {
    out.state = DlState::Stopped;
    if (numbers) {
      out.downloaded = numbers->progress;
      out.size = numbers->total;
    }
    return out;
  }
  // Progress comes from the last reading, so the bar keeps its place while the host works on the
  // torrent.
  if (shared_->host.busy(shared_->id)) {
    std::lock_guard guard(shared_->last_lock);
    out.state = DlState::Verifying;
    out.downloaded = shared_->last.first;
    out.size = shared_->last.second;
    return out;
  }
  {
    std::lock_guard guard(shared_->state_lock);
    if (std::holds_alternative<torrents::RunState::Starting>(shared_->state.value)) return out;
    if (const auto* failed = std::get_if<torrents::RunState::Failed>(&shared_->state.value)) {
      out.state = DlState::Failed;
      out.error_text = failed->text;
      return out;
    }
  }
  if (numbers) {
    out.downloaded = numbers->progress;
    out.size = numbers->total;
    {
      std::lock_guard guard(shared_->last_lock);
      // Kept for later calls, when the session may no longer have the torrent.
      shared_->last = {numbers->progress, numbers->total};
    }
    switch (numbers->phase) {
      case jvr_torrent::Phase::Checking:
        out.state = DlState::Verifying;
        break;
      case jvr_torrent::Phase::Downloading:
        out.state = DlState::Downloading;
        break;
      case jvr_torrent::Phase::Finished:
        out.state = DlState::Complete;
        break;
      case jvr_torrent::Phase::Paused:
        out.state = DlState::Stopped;
        break;
      case jvr_torrent::Phase::Error:
        out.state = DlState::Failed;
        break;
    }
    out.error_text = numbers->error;
    mark_when(numbers->phase, session);
    // Asked for on each reading that still shows the torrent finished. Once it is gone there are
    // no numbers, and the saved ones below keep the answer at Complete.
    if (out.state == DlState::Complete && !shared_->keep_sharing) remove_in_background(session);
    return out;
  }
  std::lock_guard guard(shared_->last_lock);
  const auto [done, total] = shared_->last;
  // Saved numbers of 700 of 700 count as finished; 300 of 700, an unknown total or a total of 0
  // don't, and the run then reads as failed.
  if (total && *total >= 1 && done >= *total) {
    // Finished, and gone from the session since.
    out.state = DlState::Complete;
    out.downloaded = done;
    out.size = total;
    return out;
  }
  out.state = DlState::Failed;
  out.error_text = std::string(i18n::t("the torrent is no longer there"));
  return out;
}

// Marks the files at most once for each of the two phases. This rests on the phase numbers: they
// must be above 0, and Finished above Downloading, or the second round would be skipped.
void Run::mark_when(jvr_torrent::Phase phase, const Session& session) {
  const auto wanted = static_cast<std::uint8_t>(phase);
  if (phase != jvr_torrent::Phase::Downloading && phase != jvr_torrent::Phase::Finished) return;
  auto before = shared_->marked.load();
  // A failed exchange reloads before, so the loop ends when this call raised the value or another
  // got there first. Of two snapshots at once, only one posts the work.
  while (before < wanted && !shared_->marked.compare_exchange_weak(before, wanted)) {
  }
  if (before >= wanted) return;
  asio::post(jvr_engine::rt::blocking_pool(), [shared = shared_, session] {
    const auto files = session->seen_files(shared->id);
    if (!files) return;
    const auto address = shared->url.str();
    for (const auto& entry : files->files) {
      if (entry.padding) continue;
      const auto path = shared->folder / entry.path;
      std::error_code error;
      // Files not on disk yet are skipped without throwing. Those that appear after the
      // Downloading round get their mark in the Finished one.
      if (std::filesystem::is_regular_file(path, error)) shared->mark(path, address);
    }
  });
}

void Run::cancel() {
  {
    std::lock_guard guard(shared_->stopped_lock);
    shared_->stopped = true;
  }
  const auto session = this->session();
  // No session means that the start is unfinished or failed. In the first case finish_start sees
  // the flag and quietens the torrent itself.
  if (!session) return;
  const auto numbers = session->seen(shared_->id);
  if (numbers && numbers->phase == jvr_torrent::Phase::Finished) {
    remove_in_background(session);
  } else {
    pause_in_background(session);
  }
}

// The session and the id are captured by value, so the work doesn't depend on this Run still being
// there.
void Run::pause_in_background(const Session& session) {
  asio::post(jvr_engine::rt::blocking_pool(),
             [session, id = shared_->id] { (void)session->pause(id); });
}

void Run::remove_in_background(const Session& session) {
  asio::post(jvr_engine::rt::blocking_pool(),
             [session, id = shared_->id] { (void)session->remove(id, false); });
}

// The lock is held until the session has the value, so two calls can't reach it in the reverse
// order of storing. Before the run is Running, the value is only stored.
void Run::set_speed_limit(std::optional<std::uint64_t> bytes_per_second) {
  std::lock_guard guard(shared_->limits_lock);
  shared_->limits.first = bytes_per_second;
  if (const auto session = this->session()) {
    (void)session->set_torrent_limits(shared_->id, shared_->limits.first, shared_->limits.second);
  }
}

std::optional<std::uint64_t> Run::speed_limit() const {
  std::lock_guard guard(shared_->limits_lock);
  return shared_->limits.first;
}

// The session takes both limits together, so the stored download limit goes along unchanged.
void Run::set_upload_limit(std::optional<std::uint64_t> bytes_per_second) {
  std::lock_guard guard(shared_->limits_lock);
  shared_->limits.second = bytes_per_second;
  if (const auto session = this->session()) {
    (void)session->set_torrent_limits(shared_->id, shared_->limits.first, shared_->limits.second);
  }
}

// Follows the same pattern as the limits: stored first, then sent under the lock if there is a
// session.
void Run::set_order(std::uint8_t order) {
  std::lock_guard guard(shared_->order_lock);
  shared_->order = order;
  if (const auto session = this->session()) (void)session->set_order(shared_->id, order);
}

// Empty when there is no session or it doesn't know the torrent, so that unknown isn't taken for 0
// bytes.
std::optional<std::uint64_t> Run::fetched() const {
  const auto session = this->session();
  if (!session) return std::nullopt;
  const auto numbers = session->seen(shared_->id);
  if (!numbers) return std::nullopt;
  return numbers->fetched;
}

// The null check has to come first, since details_of is given the session itself and not the
// pointer.
std::optional<Details> Run::details() const {
  const auto session = this->session();
  if (!session) return std::nullopt;
  return details_of(*session, shared_->id);
}

}  // namespace skerrydownloadmanager::torrents
