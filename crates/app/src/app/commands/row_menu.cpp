// A download row's menu.
#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>

#include "app/core/has_job.hpp"
#include "jvr_torrent/torrents.hpp"
#include "kiln_text/ascii.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/torrents/host.hpp"

namespace skerrydownloadmanager::app {
namespace {

using K = Cmd::Kind;
using S = model::Status;
using Item = MenuEntry::Item;
using Radio = MenuEntry::Radio;
using Sub = MenuEntry::Sub;
using Separator = MenuEntry::Separator;
using Items = std::vector<const model::Item*>;

bool finished(const model::Item& item) {
  return item.status == S::Complete;
}

bool member(const queue::Queue& q, std::uint64_t id) {
  return std::ranges::find(q.items, id) != q.items.end();
}

// Queues the chosen downloads can join: not those holding all of them already, and only
// synchronizing queues for finished downloads.
Entries queue_entries(const App& app, const Items& chosen) {
  const bool all_done =
      !chosen.empty() && std::ranges::all_of(chosen, [](const auto* i) { return finished(*i); });
  Entries out;
  for (std::size_t q = 0; q < app.list.queues.size(); ++q) {
    const queue::Queue& queue = app.list.queues[q];
    const bool holds_all = !chosen.empty() && std::ranges::all_of(chosen, [&](const auto* i) {
      return member(queue, i->id);
    });
    if (holds_all || (all_done && !queue.sync)) continue;
    out.push_back(
        Item{chrome::label(chrome::escape_marks(i18n::t(queue.name))), Cmd::at(K::AddToQueue, q)});
  }
  out.push_back(Item{"Create new queue", K::NewQueue});
  return out;
}

Entries torrent_entries(const App& app, const model::Item& item) {
  const torrents::TorrentSpec& t = *item.torrent;
  const bool busy = app.work.torrents && app.work.torrents->busy(t.hash);
  // Trackers are asked only for a torrent the session runs.
  bool live = false;
  if (const auto session = app.work.torrents ? app.work.torrents->get() : nullptr) {
    const auto seen = session->seen(t.hash);
    live = seen && (seen->phase == jvr_torrent::Phase::Downloading ||
                    seen->phase == jvr_torrent::Phase::Finished);
  }
  return {
      Item{"Files...", K::TorrentFiles},
      Separator{},
      Item{"Recheck files", K::TorrentRecheck, !busy && item.status != S::Queued},
      Item{"Reannounce", K::TorrentReannounce, !busy && live},
      Item{"Add trackers...", K::TorrentAddTrackers, !busy},
      Separator{},
      Item{"Download in order", K::TorrentInOrder, true, t.in_order},
      Item{"First and last pieces first", K::TorrentEndsFirst, t.in_order,
           t.in_order && t.ends_first},
      Separator{},
      Item{"Copy magnet link", K::TorrentCopyMagnet},
  };
}

// Disabled with its reason once the desktop is known to offer no chooser; while that is not
// yet known it stays as the row allows.
MenuEntry open_with_entry(const App& app, bool one_done) {
  const bool reachable = app.open_with_reach.answer(0).value_or(true);
  if (reachable) return Item{"Open with...", K::OpenWith, one_done};
  return Item{"Open with...", K::OpenWith, false, false,
              "No desktop portal offers a choice of programs"};
}

}  // namespace

Entries App::item_entries(bool any_chosen, std::optional<std::uint64_t> row) const {
  const Items chosen = any_chosen ? this->chosen(row) : Items{};
  const auto some = [&](auto pred) { return std::ranges::any_of(chosen, pred); };
  const model::Item* one = chosen.size() == 1 ? chosen[0] : nullptr;
  const bool one_done = one && finished(*one);
  const bool one_idle = one && !has_job(*one);
  const bool torrent = one && one->torrent;
  const std::set<std::uint64_t> in_queues = queued_ids(list.queues);
  const bool some_queued = some([&](const auto* i) { return in_queues.contains(i->id); });

  Entries out{
      Item{"Open", K::Open, one_done},
      open_with_entry(*this, one_done),
      Item{"Open folder", K::OpenFolder, one_done || torrent},
      Separator{},
      Item{"Move/Rename (Ctrl-M)", K::MoveRename, some([](const auto* i) {
             return !has_job(*i) && (finished(*i) || i->downloaded == 0);
           })},
      Separator{},
      Item{"Redownload", K::Redownload, one_idle && !one->torrent && !one->video},
      Separator{},
      Item{"Resume Download", K::Resume, some([](const auto* i) {
             return !has_job(*i) && (i->status == S::Queued || i->status == S::Stopped ||
                                     i->status == S::Error || (finished(*i) && i->gallery));
           })},
      Item{"Stop Download", K::Stop, some([](const auto* i) { return has_job(*i); })},
      Separator{},
      Item{"Refresh download address", K::RefreshAddress, one_idle && !one_done},
      Item{"Verify checksum...", K::VerifyChecksum, one != nullptr},
  };
  if (torrent) out.push_back(Sub{"Torrent", torrent_entries(*this, *one)});
  const bool idle = some([](const auto* i) { return !has_job(*i); });
  out.insert(out.end(), {
                            Item{"Extract", K::Extract, some([](const auto* i) {
                                   return finished(*i) && !i->torrent && !i->video &&
                                          extractq::archive_name(i->file_name);
                                 })},
                            Separator{},
                            Item{"Remove", K::Remove, idle},
                            Item{"Remove with files", K::RemoveWithFiles, idle},
                            Separator{},
                            Sub{some_queued ? "Move to queue" : "Add to queue",
                                queue_entries(*this, chosen), !chosen.empty()},
                            Item{"Delete from queue", K::RemoveFromQueue, some_queued},
                            Separator{},
                            Sub{"On Double click",
                                {Radio{"Open", Cmd::with(K::DoubleClickOpen, true), true,
                                       list.settings.double_click_open},
                                 Radio{"Properties", Cmd::with(K::DoubleClickOpen, false), true,
                                       !list.settings.double_click_open}}},
                            Separator{},
                            Item{"Properties", K::Properties, one != nullptr},
                        });
  return out;
}

}  // namespace skerrydownloadmanager::app
