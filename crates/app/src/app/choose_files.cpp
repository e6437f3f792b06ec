// A torrent download's choice of files.
#include <algorithm>

#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"

namespace skerrydownloadmanager::app {

void App::choose_files(std::uint64_t id, std::vector<std::uint64_t> chosen, bool all,
                       std::optional<std::uint64_t> size) {
  auto* row = item(id);
  if (!row || !row->torrent) return;
  const auto count = chosen.size();
  torrents::Act::Files act{std::vector<int>(chosen.begin(), chosen.end()), !row->live};
  std::optional<std::vector<std::uint64_t>> choice;
  if (!all) choice = std::move(chosen);
  if (choice == row->torrent->files) return;
  row->torrent->files = std::move(choice);
  row->size = size;
  row->note(i18n::tn(count, "{n} file chosen to download", "{n} files chosen to download"));
  links.list_dirty = true;
  torrent_act(id, torrents::Act{std::move(act)});
}

}  // namespace skerrydownloadmanager::app
