#pragma once
// The rules of a torrent's details area in its progress window: which pieces each bar column
// and grid cell stand for, the rows of its pages and the file choice a tick box makes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "skerrydownloadmanager/model/item.hpp"
#include "skerrydownloadmanager/progress/progress.hpp"
#include "skerrydownloadmanager/torrents/details.hpp"

namespace skerrydownloadmanager::progress {

inline constexpr std::size_t kPieceColumns = 511;
inline constexpr std::size_t kGridColumns = 71;
inline constexpr std::size_t kGridCells = 923;
inline constexpr std::string_view kNoDetails = "Shown while the torrent is downloading.";
inline constexpr std::string_view kNoTracker = "None: peers come from the DHT and other peers";

// What the details area shows: the service's numbers, when it had any.
struct TorrentView {
  torrents::Details details;
  bool numbers = false;
};

// The pieces [first, end) that slot i of `slots` stands for among n.
struct Covered {
  std::size_t first = 0;
  std::size_t end = 0;
  bool operator==(const Covered&) const = default;
};
Covered covered(std::size_t slot, std::size_t slots, std::size_t n);

// The bar's runs of columns in one state, both ends included.
struct BarRun {
  std::size_t first = 0;
  std::size_t last = 0;
  bool in = false;
  bool operator==(const BarRun&) const = default;
};
std::vector<BarRun> bar_runs(std::span<const std::uint8_t> have);

enum class Cell : std::uint8_t { have, partial, missing };
std::vector<Cell> grid_cells(std::span<const std::uint8_t> have);

// The position of the stored tab among the five; an unknown one is the first.
std::size_t tab_index(std::uint8_t tab);

// The choice after the tick box of file `clicked` flipped; none when no file would remain.
std::optional<action::ChooseFiles> choice_after(std::span<const torrents::DetailsFile> files,
                                                std::size_t clicked);

// The pages' rows.
std::vector<std::vector<std::string>> file_rows(std::span<const torrents::DetailsFile> files);
std::vector<std::vector<std::string>> peer_rows(std::span<const jvr_torrent::Peer> peers);
std::vector<std::vector<std::string>> tracker_rows(std::span<const std::string> trackers);
// "{have} of {total} ({size} each)".
std::string pieces_text(const torrents::Details& details);
std::vector<std::vector<std::string>> general_rows(const model::Item& item, const TorrentView& view,
                                                   bool keep_sharing);

}  // namespace skerrydownloadmanager::progress
