// A torrent download's choice of files.
#include <algorithm>

#include "jvr_torrent/torrents.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/torrents/host.hpp"

namespace skerrydownloadmanager::app {
namespace {

// Whether the new choice holds a file the old one left out; none is every file.
bool adds_files(const std::optional<std::vector<std::uint64_t>>& before,
                const std::optional<std::vector<std::uint64_t>>& after) {
  if (!before) return false;
  if (!after) return true;
  return std::ranges::any_of(*after, [&](std::uint64_t index) {
    return std::ranges::find(*before, index) == before->end();
  });
}

}  // namespace

void App::choose_files(std::uint64_t id, std::vector<std::uint64_t> chosen, bool all,
                       std::optional<std::uint64_t> size) {
  auto* row = item(id);
  if (!row || !row->torrent) return;
  const auto count = chosen.size();
  std::optional<std::vector<std::uint64_t>> choice;
  if (!all) choice = chosen;
  if (choice == row->torrent->files) return;
  // Files added to a finished download are still to fetch: it downloads again, so the engine
  // keeps the torrent running and the list shows their real progress.
  const bool fetch_more = !row->live && row->status == model::Status::Complete &&
                          adds_files(row->torrent->files, choice);
  torrents::Act::Files act{std::vector<int>(chosen.begin(), chosen.end()),
                           !row->live && !fetch_more};
  row->torrent->files = std::move(choice);
  row->size = size;
  row->note(i18n::tn(count, "{n} file chosen to download", "{n} files chosen to download"));
  links.list_dirty = true;
  if (!fetch_more) {
    torrent_act(id, torrents::Act{std::move(act)});
    return;
  }
  // A torrent the session still shares is given the new choice; one it no longer holds comes
  // back with it, and with the peers known, when the row starts.
  const auto session = work.torrents->get();
  if (session && session->seen(row->torrent->hash)) torrent_act(id, torrents::Act{std::move(act)});
  set_status(*row, model::Status::Stopped);
  start(id, false);
}

}  // namespace skerrydownloadmanager::app
