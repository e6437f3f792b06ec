// The torrent details area's rules: pieces per column and cell, the pages' rows and the
// file choice.
#include <algorithm>

#include "kiln_i18n/fill.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/i18n/numbers.hpp"
#include "skerrydownloadmanager/model/texts.hpp"
#include "skerrydownloadmanager/progress/torrent_page.hpp"

namespace skerrydownloadmanager::progress {
namespace {

// Works out what the details pages show, without drawing or keeping state. covered shares the
// pieces out among a number of slots, and bar_runs and grid_cells build on it with different
// tests: a bar column is either in or missing, while a grid cell can also be partial. The row
// builders turn the torrent's data into translated cells in the column order of their tables.
// choice_after works out the file choice a click leads to and leaves the given files as they are.
bool all_in(std::span<const std::uint8_t> have, Covered c) {
  return std::all_of(have.begin() + std::ptrdiff_t(c.first), have.begin() + std::ptrdiff_t(c.end),
                     [](std::uint8_t p) { return p != 0; });
}

}  // namespace

// Gives the half-open range of pieces behind a slot; slots must not be 0. Ten pieces over 4 slots
// give 0-2, 2-5, 5-7 and 7-10, so neighbours meet without gaps.
Covered covered(std::size_t slot, std::size_t slots, std::size_t n) {
  const std::size_t first = slot * n / slots;
  // A slot covers at least one piece when there are any. With 2 pieces over 4 slots, slots 0 and 1
  // both show piece 0, and slots 2 and 3 show piece 1.
  const std::size_t end = std::max(first + 1, (slot + 1) * n / slots);
  // With n at 0 both ends become 0, an empty range.
  return {std::min(first, n), std::min(end, n)};
}

// Neighbouring columns in the same state are joined, so the runs cover the whole bar in order and
// alternate between in and missing. Both first and last belong to the run.
std::vector<BarRun> bar_runs(std::span<const std::uint8_t> have) {
  std::vector<BarRun> runs;
  for (std::size_t c = 0; c < kPieceColumns; ++c) {
    // One missing piece makes the whole column missing. The empty check is needed because all_of
    // is true for an empty range, which would show an unknown torrent as complete.
    const bool in = !have.empty() && all_in(have, covered(c, kPieceColumns, have.size()));
    if (!runs.empty() && runs.back().in == in)
      runs.back().last = c;
    else
      runs.push_back({c, c, in});
  }
  return runs;
}

std::vector<Cell> grid_cells(std::span<const std::uint8_t> have) {
  // There are never more cells than pieces, so while they fit each piece has its own cell. No
  // pieces means no cells, and covered is then not called with 0 slots.
  const std::size_t cells = std::min(have.size(), kGridCells);
  std::vector<Cell> out;
  out.reserve(cells);
  for (std::size_t i = 0; i < cells; ++i) {
    const Covered c = covered(i, cells, have.size());
    const auto in =
        std::count_if(have.begin() + std::ptrdiff_t(c.first), have.begin() + std::ptrdiff_t(c.end),
                      [](std::uint8_t p) { return p != 0; });
    // A cell over 3 pieces with 2 of them in is partial; it takes 3 for have and 0 for missing.
    out.push_back(in == std::ptrdiff_t(c.end - c.first) ? Cell::have
                  : in > 0                              ? Cell::partial
                                                        : Cell::missing);
  }
  return out;
}

std::size_t tab_index(std::uint8_t tab) {
  // The limit is the number of tabs in the strip; any other stored value falls back to the first
  // tab.
  return tab < 5 ? tab : 0;
}

// Returns the complete new choice, not just the difference. With A of 10 bytes chosen and B of 20
// not, a click on B gives both files, 30 bytes and all set; a click on A gives nothing, because no
// file would be left.
std::optional<action::ChooseFiles> choice_after(std::span<const torrents::DetailsFile> files,
                                                std::size_t clicked) {
  if (clicked >= files.size()) return std::nullopt;
  action::ChooseFiles choice;
  std::uint64_t bytes = 0;
  bool all = true;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const bool wanted = i == clicked ? !files[i].chosen : files[i].chosen;
    all = all && wanted;
    if (!wanted) continue;
    // The choice carries the file's own index, which need not be its place in this list.
    choice.files.push_back(files[i].index);
    bytes += files[i].entry.size;
  }
  if (choice.files.empty()) return std::nullopt;
  choice.bytes = bytes;
  choice.all = all;
  return choice;
}

std::vector<std::vector<std::string>> file_rows(std::span<const torrents::DetailsFile> files) {
  std::vector<std::vector<std::string>> rows;
  for (const torrents::DetailsFile& f : files) {
    std::string done;
    // A skipped file says so whatever it already holds. An empty file counts as whole, which also
    // avoids dividing zero by zero.
    if (!f.chosen)
      done = i18n::t("Skipped");
    else if (f.entry.size == 0)
      done = i18n::percent(1.0, 0);
    else
      done = i18n::percent(double(f.done) / double(f.entry.size), 1);
    rows.push_back({f.entry.path, model::size(f.entry.size), std::move(done)});
  }
  return rows;
}

// A peer without a known client gets an empty cell, so the other columns stay in place.
std::vector<std::vector<std::string>> peer_rows(std::span<const jvr_torrent::Peer> peers) {
  std::vector<std::vector<std::string>> rows;
  for (const jvr_torrent::Peer& p : peers)
    rows.push_back(
        {p.address, p.client.value_or(""), model::size(p.received), model::size(p.sent)});
  return rows;
}

std::vector<std::vector<std::string>> tracker_rows(std::span<const std::string> trackers) {
  std::vector<std::vector<std::string>> rows;
  for (const std::string& t : trackers)
    rows.push_back({t});
  // The table never stays blank: the notice takes the place of the first row.
  if (rows.empty()) rows.push_back({std::string(i18n::t(kNoTracker))});
  return rows;
}

std::string pieces_text(const torrents::Details& details) {
  const auto have = std::ranges::count_if(details.pieces, [](std::uint8_t p) { return p != 0; });
  return kiln_i18n::fill(i18n::t("{have} of {total} ({size} each)"),
                         {{"have", i18n::integer(std::uint64_t(have))},
                          {"total", i18n::integer(details.pieces.size())},
                          {"size", model::size(details.piece_length)}});
}

std::vector<std::vector<std::string>> general_rows(const model::Item& item, const TorrentView& view,
                                                   bool keep_sharing) {
  // May be null, so each use below has its own fallback.
  const torrents::TorrentSpec* spec = item.torrent ? &*item.torrent : nullptr;
  const jvr_torrent::Stats& numbers = view.details.numbers;
  const std::uint64_t uploaded = spec ? spec->uploaded : 0;
  // Without live numbers the item's stored count is used, so the ratio still has a basis.
  const std::uint64_t downloaded = view.numbers ? numbers.progress : item.downloaded;
  // Nothing downloaded gives a ratio of 0 instead of a division by zero; 150 sent for 100
  // downloaded gives 1.5.
  const double ratio = downloaded == 0 ? 0.0 : double(uploaded) / double(downloaded);
  const std::string peers = view.numbers
                                ? kiln_i18n::fill(i18n::t("{live} connected, {known} known"),
                                                  {{"live", i18n::integer(numbers.peers)},
                                                   {"known", i18n::integer(numbers.peers_seen)}})
                                : std::string();
  return {
      {std::string(i18n::t("Info hash")), spec ? spec->hash : std::string()},
      {std::string(i18n::t("Pieces")), pieces_text(view.details)},
      {std::string(i18n::t("Peers")), peers},
      {std::string(i18n::t("Sent")), model::size(uploaded)},
      {std::string(i18n::t("Share ratio")), i18n::decimal(ratio, 2)},
      {std::string(i18n::t("Shared for")), model::time(double(spec ? spec->seeded_secs : 0))},
      {std::string(i18n::t("Saved in")), spec ? spec->folder.string() : std::string()},
      {std::string(i18n::t("Sharing")),
       std::string(i18n::t(keep_sharing ? "Goes on after the download finishes"
                                        : "Stops when the download finishes"))},
  };
}

}  // namespace skerrydownloadmanager::progress
