/*
 * Builds the details panel's figures for one torrent from what the session last saw of it:
 * numbers, file list and swarm. Without numbers there are no details at all; without a file list
 * the rest is still filled.
 */
#include "skerrydownloadmanager/torrents/details.hpp"

#include <algorithm>

#include "jvr_torrent/torrents.hpp"

namespace skerrydownloadmanager::torrents {

std::optional<Details> details_of(const jvr_torrent::Torrents& torrents, std::string_view id) {
  auto numbers = torrents.seen(id);
  if (!numbers) return std::nullopt;
  Details out;
  const auto files = torrents.seen_files(id);
  auto swarm = torrents.seen_swarm(id);
  if (files) {
    out.piece_length = files->piece_length;
    for (std::size_t index = 0; index < files->files.size(); ++index) {
      const auto& entry = files->files[index];
      // Padding is left out of the rows but still counted: with padding at 1, the rows carry
      // indexes 0 and 2, the positions by which only_files and file_progress are looked up.
      if (entry.padding) continue;
      const bool chosen =
          !files->only_files || std::ranges::find(*files->only_files, static_cast<int>(index)) !=
                                    files->only_files->end();
      const auto done = index < numbers->file_progress.size() ? numbers->file_progress[index] : 0;
      out.files.push_back({index, entry, chosen, done});
    }
  }
  out.peers = std::move(swarm.peers);
  out.trackers = std::move(swarm.trackers);
  out.pieces.reserve(swarm.pieces.size());
  for (const bool piece : swarm.pieces)
    out.pieces.push_back(piece ? 1 : 0);
  out.numbers = std::move(*numbers);
  return out;
}

}  // namespace skerrydownloadmanager::torrents
