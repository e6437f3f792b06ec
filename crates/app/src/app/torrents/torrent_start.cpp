// Putting a torrent row into motion, and handing the row menu's torrent actions to the host.
#include <algorithm>

#include "jvr_engine/rt/runtime.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/model/job.hpp"
#include "skerrydownloadmanager/torrents/run.hpp"
#include "skerrydownloadmanager/webmark/webmark.hpp"

namespace skerrydownloadmanager::app {
namespace {

// Only the program-wide limit is scaled by this factor; a row's own limit is handed over as it is
// stored.
constexpr std::uint64_t kTorrentKb = 1024;

// Gives null when the row has no live job, when the job is not a torrent, or when its work is not
// a torrents::Run. The pointer is borrowed from row.live, so it must not be kept past that object.
torrents::Run* torrent_run_of(model::Item& row) {
  if (!row.live) return nullptr;
  auto* torrent = row.live->job.get_if<model::Job::Torrent>();
  if (!torrent) return nullptr;
  return dynamic_cast<torrents::Run*>(torrent->work.get());
}

}  // namespace

void App::start_torrent(std::uint64_t id, bool show) {
  const torrents::Keep keep = session_hashes();
  std::optional<std::uint64_t> limit;
  if (list.settings.speed_limit_on) {
    // A stored limit of 0 counts as 1, so a limiter that is on gives at least 1 * 1024 and never
    // 0.
    limit = std::max<std::uint64_t>(list.settings.speed_limit_kb, 1) * kTorrentKb;
  }
  auto* row = item(id);
  if (!row || !row->torrent) return;
  // A row that already has all its bytes goes on sharing even with the setting off: 1000 of 1000
  // does, 400 of 1000 does not. An unknown or zero size never counts as finished here.
  const bool share_after = list.settings.torrent_keep_sharing ||
                           (row->size && *row->size > 0 && row->downloaded >= *row->size);
  // The row's own limit replaces the general one, whether it is higher or lower, and also applies
  // while the limiter is off.
  if (row->own_limit) limit = *row->own_limit;
  if (!links.runtime) {
    set_status(*row, model::Status::Error);
    row->error = "The download engine is not running";
    return;
  }
  torrents::Run::Start start{
      .runtime = links.runtime->executor(),
      .host = *work.torrents,
      .spec = *row->torrent,
      .keep = keep,
      .url = row->url,
      .download_limit = limit,
      .keep_sharing = share_after,
      .mark = webmark::mark_torrent_file,
  };
  // The peers collected for this hash are used once: they are moved into the start and the entry
  // is erased, so a later start of the same torrent gets none from here.
  if (const auto met = work.first_peers.find(row->torrent->hash); met != work.first_peers.end()) {
    start.peers = std::move(met->second);
    work.first_peers.erase(met);
  }
  auto run = torrents::Run::start(std::move(start));
  // The word depends on the bytes held, not on earlier attempts: a row stopped before its first
  // byte is noted as started again.
  row->note(row->downloaded == 0 ? "Started" : "Resumed");
  row->live = std::make_shared<model::Live>(
      model::Job::Torrent{row->torrent->hash, row->url, std::move(run)}, row->downloaded);
  set_status(*row, model::Status::Downloading);
  row->error.reset();
  row->last_try = model::now_stamp();
  links.list_dirty = true;
  if (show) show_progress_window(id);
}

void App::torrent_act(std::uint64_t id, torrents::Act act) {
  torrents::Keep keep = session_hashes();
  const auto* row = item(id);
  if (!row || !row->torrent || !links.runtime) return;
  // One action per torrent at a time: a second one while it runs is dropped.
  if (work.torrents->busy(row->torrent->hash)) return;
  work.torrents->act(links.runtime->executor(), *row->torrent, std::move(act), std::move(keep));
}

void App::toggle_torrent_order(std::uint64_t id, bool in_order) {
  auto* row = item(id);
  if (!row || !row->torrent) return;
  // One call flips one flag and leaves the other as it was, so both orders can be on together.
  if (in_order) {
    row->torrent->in_order = !row->torrent->in_order;
  } else {
    row->torrent->ends_first = !row->torrent->ends_first;
  }
  // The run keeps the order for its start and passes it on to the session it holds.
  if (auto* run = torrent_run_of(*row)) run->set_order(torrents::order_of(*row->torrent));
  links.list_dirty = true;
}

}  // namespace skerrydownloadmanager::app
