/*
 * Turns an engine's status into the stats to show and orders peer lists. The engine has no
 * separate state for a held check, so stats_from asks Samples whether progress has stood still,
 * and clears that memory once the torrent leaves initialization. Samples guards its map with a
 * lock.
 */
#include <algorithm>

#include "jvr_torrent/stats.hpp"

namespace jvr_torrent {

bool Samples::halted(std::string_view id, std::uint64_t value) {
  const auto now = clock_();
  std::lock_guard guard(lock_);
  auto it = map_.find(id);
  if (it == map_.end()) {
    // A first sighting starts the count at zero, so it never reads as halted.
    it = map_.emplace(std::string(id), std::pair{value, now}).first;
  } else if (it->second.first != value) {
    it->second = {value, now};
  }
  // The cast drops fractions, so 4.9 seconds counts as 4 and is not halted; 5 seconds is.
  return std::chrono::duration_cast<std::chrono::seconds>(now - it->second.second).count() > 4;
}

void Samples::forget(std::string_view id) {
  std::lock_guard guard(lock_);
  if (auto it = map_.find(id); it != map_.end()) map_.erase(it);
}

bool Samples::holds(std::string_view id) const {
  std::lock_guard guard(lock_);
  return map_.contains(id);
}

Stats stats_from(const EngineStatus& status, std::string_view id, Samples& samples) {
  using State = EngineStatus::State;
  Stats stats;
  switch (status.state) {
    case State::Initializing:
      // halted runs only while the check is held, so no sample is taken otherwise.
      stats.phase = status.check_held && samples.halted(id, status.progress) ? Phase::Paused
                                                                             : Phase::Checking;
      break;
    case State::Live:
      stats.phase = status.finished ? Phase::Finished : Phase::Downloading;
      break;
    case State::Paused:
      stats.phase = Phase::Paused;
      break;
    case State::Error:
      stats.phase = Phase::Error;
      break;
  }
  // The halted rule starts afresh the next time the torrent starts.
  if (status.state != State::Initializing) samples.forget(id);
  if (stats.phase == Phase::Checking) stats.checking = status.progress;
  stats.progress = status.progress;
  stats.total = status.total;
  stats.uploaded = status.uploaded;
  stats.file_progress = status.file_progress;
  stats.error = status.error;
  // Outside the live state these figures keep their defaults.
  if (status.state == State::Live) {
    stats.fetched = status.fetched;
    stats.down_speed = status.down_speed;
    stats.up_speed = status.up_speed;
    stats.peers = status.peers;
    stats.peers_seen = status.peers_seen;
  }
  return stats;
}

void sort_peers(std::vector<Peer>& peers) {
  std::ranges::stable_sort(peers, [](const Peer& a, const Peer& b) {
    // Peers that sent the most come first; the address breaks ties, so equal peers do not swap
    // places between calls.
    if (a.received != b.received) return a.received > b.received;
    return a.address < b.address;
  });
}

}  // namespace jvr_torrent
