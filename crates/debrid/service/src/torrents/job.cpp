// The cloud torrent job: its task, its steps and what the list reads of it.
#include <algorithm>
#include <asio/post.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <cmath>
#include <system_error>

#include "jvr_crash/logs/fault.hpp"
#include "jvr_debrid/account_unlocker.hpp"
#include "jvr_debrid/remote_torrent.hpp"
#include "jvr_debrid/torrent_answers.hpp"
#include "jvr_engine/state/resume_state.hpp"
#include "kiln_tasks/spawn.hpp"

namespace jvr_debrid::torrents {
namespace {

namespace fs = std::filesystem;
namespace download = jvr_engine::download;
using Done = std::expected<void, Fault>;

// Returned only once a stop has been requested. task checks for the stop before it looks at the
// fault, so this text ends the job as cancelled and isn't stored as an error.
Fault cancelled() {
  return ServiceFault::Other{"cancelled"};
}

Fault unreadable_link() {
  return ServiceFault::Other{"the service gave a link JVR can't read"};
}

Fault os_fault(const std::error_code& ec) {
  return ServiceFault::Other{ec.message()};
}

// Whole tens of percent: 0.37 shows as 30.
int tens_of(float fraction) {
  // NaN passes through clamp unchanged, and converting it to int is undefined, so it is caught
  // first.
  if (std::isnan(fraction)) return 0;
  return static_cast<int>(std::floor(std::clamp(fraction, 0.0f, 1.0f) * 10.0f)) * 10;
}

bool blank(std::string_view text) {
  return text.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos;
}

// A file of the right length and no state of a run beside it; a size the service does not know
// never vouches for a file that happens to bear the name.
bool complete_on_disk(const fs::path& target, std::uint64_t size) {
  std::error_code ec;
  if (target.empty() || size == 0 || !fs::is_regular_file(target, ec)) return false;
  if (fs::exists(jvr_engine::state::state_path(target), ec)) return false;
  const auto length = fs::file_size(target, ec);
  return !ec && length == size;
}

// A missing folder or one that can't be read counts as having no entries. The last check of ec
// matters because is_empty returns false on an error, which alone would look like a full folder.
bool holds_entries(const fs::path& folder) {
  std::error_code ec;
  return fs::is_directory(folder, ec) && !fs::is_empty(folder, ec) && !ec;
}

}  // namespace

// Returns a handle at once while the job runs on its own strand. The handle, the task and the
// failure handler share one Guarded, and its lock covers everything in Shared, because the
// handle's methods may be called from other threads.
RemoteTorrent RemoteTorrent::start(asio::any_io_executor executor, const Debrid& debrid,
                                   Order order) {
  auto guarded = std::make_shared<Guarded>();
  guarded->shared.transfer = order.transfer;
  // May be null. The job is started all the same and ends with a SignIn fault, so the caller
  // learns of it from the snapshot like any other failure.
  auto session = debrid.session(order.account);
  if (session) guarded->shared.service = std::string(display_name(session->account().service));
  RemoteTorrent handle(order.url, std::move(guarded), std::stop_source());
  auto strand = asio::make_strand(executor);
  // A job that throws ends failed like one the service failed, with the fault's text.
  auto failed = [guarded = handle.shared_](const kiln_tasks::Fault& fault) {
    jvr_crash::logs::log_fault(fault);
    std::lock_guard guard(guarded->lock);
    Shared& s = guarded->shared;
    s.download.reset();
    // The text is taken before the fault is moved into the shared state.
    ServiceFault said = ServiceFault::Other{fault.text()};
    s.error = said.text();
    s.fault = std::move(said);
    s.state = 6;
  };
  // order is moved away here, so whatever start needs from it has to be read above.
  kiln_tasks::spawn(strand, "cloud torrent",
                    task(handle, executor, std::move(order), std::move(session)),
                    std::move(failed));
  return handle;
}

// Runs the job and records how it ended: 5 for success, 6 for a failure, 7 for a stop. snapshot
// casts these numbers to download::RunState, so they have to agree with that enum. The job is
// taken by value, which keeps the shared state alive after the caller drops its handle.
asio::awaitable<void> RemoteTorrent::task(RemoteTorrent job, asio::any_io_executor executor,
                                          Order order, std::shared_ptr<Session> session) {
  Done result = std::unexpected(Fault(ServiceFault::SignIn{}));
  if (session) result = co_await job.run(std::move(executor), std::move(order), std::move(session));
  std::lock_guard guard(job.shared_->lock);
  Shared& s = job.shared_->shared;
  s.download.reset();
  // Success is checked first, so a stop that arrives after the work is done doesn't turn it into a
  // cancelled job.
  if (result) {
    s.state = 5;
  } else if (job.cancel_.stop_requested()) {
    s.state = 7;
  } else {
    ServiceFault fault = result.error().service();
    s.error = fault.text();
    s.fault = std::move(fault);
    s.state = 6;
  }
}

// Adds the torrent unless the order already names a transfer, asks for its status until it is
// ready or failed, fetches the files and then removes it from the service. A failure or stop
// before the removal leaves the transfer id in place, so an order carrying that id can go on
// without adding the torrent again.
asio::awaitable<Done> RemoteTorrent::run(asio::any_io_executor executor, Order order,
                                         std::shared_ptr<Session> session) const {
  const std::string name(display_name(session->account().service));
  std::optional<std::string> id;
  {
    // The guard sits in a block of its own so that the lock is released before the next co_await.
    // The same holds wherever this coroutine takes it between requests.
    std::lock_guard guard(shared_->lock);
    id = shared_->shared.transfer;
  }
  if (!id) {
    auto added = co_await session->torrent_add(order.url.str());
    if (!added) co_return std::unexpected(std::move(added.error()));
    // note takes the lock itself, so it has to come before the guard below.
    note("Sent to " + name);
    id = *added;
    std::lock_guard guard(shared_->lock);
    shared_->shared.transfer = *added;
  }
  // A note is added only when its text changes. With progress cut to tens, 31% and 38% both read
  // 30% and make one line instead of one per poll.
  std::string last_note;
  while (true) {
    auto status = co_await session->torrent_status(*id);
    if (!status) co_return std::unexpected(std::move(status.error()));
    if (const auto* failed = status->get_if<Status::Failed>()) {
      co_return std::unexpected(Fault(failed->fault));
    }
    if (const auto* ready = status->get_if<Status::Ready>()) {
      {
        // Clearing this makes at_service return nothing from here on, as the service's share of
        // the work is over.
        std::lock_guard guard(shared_->lock);
        shared_->shared.remote = std::monostate{};
      }
      note(name + " has the torrent: " + std::to_string(ready->files.size()) +
           " file(s), downloading them");
      std::uint64_t sum = 0;
      for (const RemoteFile& f : ready->files)
        sum += f.size;
      {
        std::lock_guard guard(shared_->lock);
        // When no size is known the total stays unset, so the snapshot shows an unknown size
        // instead of 0.
        if (sum > 0) shared_->shared.total = sum;
      }
      auto fetched = co_await fetch(executor, order, session, ready->name, ready->files);
      if (!fetched) co_return fetched;
      break;
    }
    // Failed and Ready have been ruled out, so the status is Working.
    const auto& working = *status->get_if<Status::Working>();
    std::string text = name + " is downloading the torrent: " + working.stage;
    {
      std::lock_guard guard(shared_->lock);
      if (working.progress) {
        shared_->shared.remote = *working.progress;
      } else {
        // NoFraction says the service is at work without a figure. It differs from monostate, with
        // which at_service reports nothing at all.
        shared_->shared.remote = NoFraction{};
      }
    }
    if (working.progress) text += ", " + std::to_string(tens_of(*working.progress)) + "%";
    if (text != last_note) {
      note(text);
      last_note = std::move(text);
    }
    if (!co_await pause(order.interval)) co_return std::unexpected(cancelled());
  }
  // Reached only after fetch has succeeded, since the links may be needed until then. The files
  // are on disk by now, so a failed removal becomes a note and the job still succeeds.
  auto removed = co_await session->torrent_delete(*id);
  if (removed) {
    note("Removed from " + name + "'s list");
  } else {
    note("Not removed from " + name + "'s list: " + removed.error().service().text());
  }
  co_return Done();
}

// Downloads the files one after another and stops at the first failure. Files already finished are
// skipped and half-done ones resumed, so running the same order again picks up where it left off.
// order is a reference into run's frame, which waits for this call.
asio::awaitable<Done> RemoteTorrent::fetch(asio::any_io_executor executor, const Order& order,
                                           std::shared_ptr<Session> session, std::string name,
                                           std::vector<RemoteFile> files) const {
  const ServiceKind kind = session->account().service;
  // Stays null for the other services. It is copied into the options of every file below,
  // replacing any unlocker the order brought.
  std::shared_ptr<const jvr_engine::unlock::Unlocker> unlocker;
  if (kind == ServiceKind::RealDebrid || kind == ServiceKind::AllDebrid ||
      kind == ServiceKind::MegaDebrid) {
    unlocker = std::make_shared<AccountUnlocker>(session);
  }
  // One file goes straight into the order's folder. Several files, or none, get a subfolder named
  // after the new name, else the torrent's name, else "torrent", whichever safe_path accepts
  // first.
  const bool single = files.size() == 1;
  fs::path folder = order.folder;
  if (!single) {
    std::optional<fs::path> sub;
    if (order.renamed) sub = safe_path(*order.renamed);
    if (!sub) sub = safe_path(name);
    folder /= sub.value_or("torrent");
    // Checked before any file is written, or the job's own files would count. An order that names
    // a transfer is left out because the entries may come from its earlier run.
    if (!order.transfer && holds_entries(folder)) {
      std::lock_guard guard(shared_->lock);
      shared_->shared.preexisting_folder = true;
    }
  }
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) co_return std::unexpected(os_fault(ec));

  for (const RemoteFile& file : files) {
    auto link = jvr_engine::url::Url::parse(file.link);
    if (!link) {
      co_return std::unexpected(unreadable_link());
    }
    std::optional<fs::path> relative;
    // The new name applies to the file only when there is one; with several it has already named
    // the folder.
    if (single && order.renamed) relative = safe_path(*order.renamed);
    if (!relative) relative = safe_path(relative_of(file.path, name, single));
    fs::path target;
    // A path that safe_path turns down fails the whole job. A blank path is no error: the target
    // stays empty and the download is given just the folder.
    if (!relative) {
      if (!blank(file.path)) co_return std::unexpected(Fault(ServiceFault::UnsafeName{file.path}));
    } else {
      target = folder / *relative;
      // A file's path may have folders of its own, such as "Season 1/e1.mkv".
      fs::create_directories(target.parent_path(), ec);
      if (ec) co_return std::unexpected(os_fault(ec));
    }
    // Counts as done without a download, so progress and the list of saved files come out the same
    // as if it had been fetched now.
    if (complete_on_disk(target, file.size)) {
      std::lock_guard guard(shared_->lock);
      Shared& s = shared_->shared;
      s.done += file.size;
      s.files.push_back(target);
      if (single) s.path = target;
      continue;
    }
    // A fresh copy for each file, because starting a download moves it away.
    download::Options options = order.options;
    options.unlocker = unlocker;
    std::optional<download::Download> run;
    const fs::path state = target.empty() ? fs::path() : jvr_engine::state::state_path(target);
    // A state file beside the target means an earlier run was cut short. If it can't be resumed,
    // run stays empty and the file starts afresh below; the options are passed as a copy here so
    // that they are still whole then.
    if (!state.empty() && fs::exists(state, ec)) {
      auto resumed = download::Download::resume(executor, state, {}, options);
      if (resumed) run.emplace(std::move(*resumed));
    }
    if (!run) {
      run.emplace(download::Download::start_with(
          executor, request(std::move(*link), target, folder), std::move(options)));
    }
    // Points into the shared state so the wait below can go on without the lock. It stays valid
    // because the handle's methods use the download but don't replace or reset it; that is left to
    // this job.
    const download::Download* running = nullptr;
    {
      std::lock_guard guard(shared_->lock);
      Shared& s = shared_->shared;
      s.download = std::move(*run);
      running = &*s.download;
      // A stop that came before the run was there reaches it now.
      if (cancel_.stop_requested()) s.download->cancel();
    }
    co_await running->ended();
    std::optional<download::Download> ended;
    {
      std::lock_guard guard(shared_->lock);
      Shared& s = shared_->shared;
      ended = std::move(s.download);
      // Moving out of an optional leaves it holding a moved-from value, so without the reset
      // snapshot and cancel would still reach for that download.
      s.download.reset();
      // snapshot reads events from the running download, so those of a finished one are kept among
      // the notes or they would vanish from the list.
      for (auto& event : ended->snapshot().events)
        s.notes.emplace_back(event.at, std::move(event.text));
    }
    auto result = co_await std::move(*ended).wait();
    // Checked before the result, so that a run ended by cancel counts as a stop and not as a
    // failed download.
    if (cancel_.stop_requested()) co_return std::unexpected(cancelled());
    if (result) {
      std::lock_guard guard(shared_->lock);
      Shared& s = shared_->shared;
      s.done += result->size;
      s.files.push_back(result->path);
      if (single) s.path = result->path;
      continue;
    }
    // A refusal by the service keeps its own fault, so the job reports it like a fault from any
    // other request. Other download errors are reduced to their text.
    if (const auto* refused = result.error().get_if<download::Error::Refused>()) {
      if (const auto* service = refused->refusal.get_if<jvr_engine::failure::Refusal::Service>()) {
        co_return std::unexpected(Fault(service->fault));
      }
    }
    co_return std::unexpected(Fault(ServiceFault::Other{result.error().text()}));
  }
  std::lock_guard guard(shared_->lock);
  Shared& s = shared_->shared;
  // The path is the file itself for a single file and the folder otherwise.
  if (!(single && s.path)) s.path = folder;
  co_return Done();
}

// Waits for the given time and returns false if a stop was requested before or during the wait.
asio::awaitable<bool> RemoteTorrent::pause(std::chrono::milliseconds time) const {
  if (cancel_.stop_requested()) co_return false;
  const auto executor = co_await asio::this_coro::executor;
  // Shared with the posted handler, which may run after this coroutine has moved on.
  auto timer = std::make_shared<asio::steady_timer>(executor, time);
  // The callback can run in whichever thread requests the stop, and a timer must not be used from
  // two threads at once. Posting moves the cancel to the coroutine's own executor.
  std::stop_callback on_stop(cancel_.get_token(), [timer, executor] {
    asio::post(executor, [timer] { timer->cancel(); });
  });
  std::error_code ec;
  // A cancelled wait reports an error, which would be thrown without the redirect. The code is
  // ignored because the stop request tells all that is needed.
  co_await timer->async_wait(asio::redirect_error(asio::use_awaitable, ec));
  co_return !cancel_.stop_requested();
}

void RemoteTorrent::cancel() const {
  // Requested before the lock is taken. A download stored afterwards sees the request in fetch,
  // and one stored earlier is cancelled below, so neither order misses it.
  cancel_.request_stop();
  std::lock_guard guard(shared_->lock);
  if (shared_->shared.download) shared_->shared.download->cancel();
}

// Acts on the download under way; between downloads it does nothing.
void RemoteTorrent::set_speed_limit(std::optional<std::uint64_t> bytes_per_second) const {
  std::lock_guard guard(shared_->lock);
  if (shared_->shared.download) shared_->shared.download->shared()->limiter.set(bytes_per_second);
}

// Shows the whole job as if it were one download. With 700 bytes in finished files, 50 in the
// running one and a total of 1000, it reports 750 downloaded and a single segment from 0 to 1000
// filled up to 750.
download::Snapshot RemoteTorrent::snapshot() const {
  std::lock_guard guard(shared_->lock);
  const Shared& s = shared_->shared;
  download::Snapshot out = s.download ? s.download->snapshot() : download::Snapshot{};
  const std::uint64_t bytes = s.done + (s.download ? out.downloaded : 0);
  out.downloaded = bytes;
  // A state of 0 means the job hasn't ended. Waiting for the service then shows as Starting, and
  // so does the gap between two files.
  if (s.state != 0) {
    out.state = static_cast<download::RunState>(s.state);
  } else {
    out.state = s.download ? download::RunState::Downloading : download::RunState::Starting;
  }
  out.size = s.total;
  out.segments.clear();
  // The files can turn out larger than the service said, so the filled part is capped at the
  // total.
  if (s.total) out.segments.push_back({0, std::min(bytes, *s.total), *s.total});
  std::vector<download::Event> events;
  events.reserve(s.notes.size() + out.events.size());
  // The job's notes come first, then the running download's events. All are numbered anew from 1,
  // because each source has its own count: two notes and three events become 1 to 5.
  for (const auto& [at, text] : s.notes)
    events.push_back(download::Event{text, 0, at});
  for (auto& event : out.events)
    events.push_back(std::move(event));
  for (std::size_t i = 0; i < events.size(); ++i)
    events[i].number = i + 1;
  out.events = std::move(events);
  out.url = url_;
  out.path = s.path;
  out.error_text = s.error;
  out.error.reset();
  if (s.fault) {
    out.error = download::Error(
        download::Error::Refused{jvr_engine::failure::Refusal::Service{s.service, *s.fault}});
  }
  return out;
}

// Empty before the first status arrives, once the torrent is ready and after the job has ended. In
// between it gives the service's name, with an empty fraction when the service offers no figure.
std::optional<std::pair<std::string, std::optional<float>>> RemoteTorrent::at_service() const {
  std::lock_guard guard(shared_->lock);
  const Shared& s = shared_->shared;
  if (s.state != 0 || std::holds_alternative<std::monostate>(s.remote)) return std::nullopt;
  std::optional<float> fraction;
  if (const float* f = std::get_if<float>(&s.remote)) fraction = *f;
  return std::pair(s.service, fraction);
}

// Empty until the service has accepted the torrent, unless the order already named a transfer.
std::optional<std::string> RemoteTorrent::transfer() const {
  std::lock_guard guard(shared_->lock);
  return shared_->shared.transfer;
}

// A copy that may be taken while the job runs. It includes files found complete on disk as well as
// those downloaded.
std::vector<fs::path> RemoteTorrent::saved_files() const {
  std::lock_guard guard(shared_->lock);
  return shared_->shared.files;
}

bool RemoteTorrent::preexisting_folder() const {
  std::lock_guard guard(shared_->lock);
  return shared_->shared.preexisting_folder;
}

// Takes the lock itself, so a caller must not be holding it.
void RemoteTorrent::note(std::string text) const {
  std::lock_guard guard(shared_->lock);
  shared_->shared.notes.emplace_back(std::chrono::system_clock::now(), std::move(text));
}

}  // namespace jvr_debrid::torrents
