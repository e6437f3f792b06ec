/*
 * Turns libtorrent handles and statuses into the service's own values: state, progress, peers,
 * trackers and pieces. read_all walks the session and fills a new map, where each torrent gets the
 * entry read_one builds, and those asked for in detail get their swarm as well. refresh in the
 * operations uses read_one too, so both ways yield the same basic entry. Finished entries are
 * shared as pointers to const, so they are replaced and not edited.
 */
#include <algorithm>
#include <libtorrent/download_priority.hpp>
#include <libtorrent/file_storage.hpp>
#include <libtorrent/peer_info.hpp>
#include <libtorrent/torrent_info.hpp>
#include <libtorrent/torrent_status.hpp>
#include <set>

#include "jvr_engine/url/url.hpp"
#include "metainfo/parsed.hpp"
#include "session/impl.hpp"

namespace jvr_torrent {

// Needs a status taken with query_torrent_file for sizes and speeds. Without it the function
// returns early with the state and a plain byte count, which is enough for reannounce.
EngineStatus engine_status(const lt::torrent_handle& handle, const lt::torrent_status& status) {
  using State = EngineStatus::State;
  EngineStatus out;
  const bool paused = static_cast<bool>(status.flags & lt::torrent_flags::paused);
  const bool starting = status.state == lt::torrent_status::checking_files ||
                        status.state == lt::torrent_status::checking_resume_data;
  // The order decides what wins: an error hides everything else, and a check hides a pause. A
  // paused torrent under check is therefore Initializing with check_held set, not Paused.
  if (status.errc) {
    out.state = State::Error;
    out.error = status.errc.message();
  } else if (starting) {
    out.state = State::Initializing;
    out.check_held = paused;
  } else if (paused) {
    out.state = State::Paused;
  } else {
    out.state = State::Live;
  }
  out.finished = status.is_finished;
  // This session's count: the all-time one comes back from the resume record after a restart.
  out.uploaded = static_cast<std::uint64_t>(status.total_payload_upload);
  if (status.has_metadata && !starting && out.state != State::Error) {
    std::vector<std::int64_t> files;
    // At piece granularity only finished pieces count, which costs the engine less than adding up
    // single blocks.
    handle.file_progress(files, lt::torrent_handle::piece_granularity);
    out.file_progress.assign(files.begin(), files.end());
  }
  // A torrent's size is that of its chosen files, counted by file: the engine's own wanted
  // bytes count whole pieces, so a small file left out beside others would still count.
  const auto info = status.torrent_file.lock();
  if (!info) {
    out.progress = static_cast<std::uint64_t>(status.total_done);
    return out;
  }
  const auto priorities = handle.get_file_priorities();
  const lt::file_storage& storage = info->files();
  std::uint64_t done = 0;
  // With a chosen file of 100 bytes, 60 of them done, and an unchosen one of 50 holding 20 from a
  // shared piece, total is 100 and progress 60.
  for (const lt::file_index_t file : storage.file_range()) {
    const auto at = static_cast<std::size_t>(static_cast<int>(file));
    if (storage.pad_file_at(file)) continue;
    // A file that has no priority entry counts as chosen.
    if (at < priorities.size() && priorities[at] == lt::dont_download) continue;
    const auto size = static_cast<std::uint64_t>(storage.file_size(file));
    out.total += size;
    if (at < out.file_progress.size()) done += std::min(out.file_progress[at], size);
  }
  // While the per-file counts are missing, during a check or after an error, the engine's figure
  // stands in, capped at total because it counts whole pieces.
  out.progress = out.file_progress.empty()
                     ? std::min(static_cast<std::uint64_t>(status.total_wanted_done), out.total)
                     : done;
  out.fetched = static_cast<std::uint64_t>(
      status.total_payload_download + status.total_failed_bytes + status.total_redundant_bytes);
  // libtorrent gives bytes per second.
  out.down_speed = status.download_payload_rate;
  out.up_speed = status.upload_payload_rate;
  out.peers = static_cast<std::uint32_t>(status.num_peers);
  out.peers_seen = static_cast<std::uint32_t>(status.list_peers);
  return out;
}

// Uses the same convention as add: no value means all files, an empty list means none. Priorities
// 4, 0, 4 give {0, 2}. An empty priority list also gives no value.
std::optional<std::vector<int>> chosen_of(const lt::torrent_handle& handle) {
  const auto priorities = handle.get_file_priorities();
  std::vector<int> chosen;
  for (std::size_t i = 0; i < priorities.size(); ++i) {
    if (priorities[i] != lt::dont_download) chosen.push_back(static_cast<int>(i));
  }
  if (chosen.size() == priorities.size()) return std::nullopt;
  return chosen;
}

std::shared_ptr<const watch::Seen> read_one(const lt::torrent_handle& handle, const std::string& id,
                                            Samples& samples) {
  auto seen = std::make_shared<watch::Seen>();
  const auto status = handle.status(lt::torrent_handle::query_torrent_file);
  seen->stats = stats_from(engine_status(handle, status), id, samples);
  if (status.has_metadata) seen->only_files = chosen_of(handle);
  // Locked into a shared pointer once, so that seen_files can read the file list later without
  // going to the engine.
  seen->handle = std::make_shared<watch::Handle>(watch::Handle{handle, status.torrent_file.lock()});
  return seen;
}

std::vector<Peer> peers_of(const lt::torrent_handle& handle) {
  std::vector<lt::peer_info> listed;
  try {
    handle.get_peer_info(listed);
  } catch (const std::exception&) {
    // A torrent that has gone meanwhile simply has no peers.
    return {};
  }
  std::vector<Peer> peers;
  for (const auto& info : listed) {
    Peer peer;
    const auto address = info.ip.address();
    // An IPv6 address is put in brackets, as in "[::1]:6881", so that its colons are not mixed up
    // with the one before the port.
    peer.address = address.is_v6()
                       ? "[" + address.to_string() + "]:" + std::to_string(info.ip.port())
                       : address.to_string() + ":" + std::to_string(info.ip.port());
    if (!info.client.empty()) peer.client = info.client;
    // uTP is tested first, because such a peer also has the standard connection type and would
    // pass for TCP. Web seeds match neither and get no kind.
    if (info.flags & lt::peer_info::utp_socket) {
      peer.kind = "utp";
    } else if (info.connection_type == lt::peer_info::standard_bittorrent) {
      peer.kind = "tcp";
    }
    peer.received = static_cast<std::uint64_t>(info.total_download);
    peer.sent = static_cast<std::uint64_t>(info.total_upload);
    peers.push_back(std::move(peer));
  }
  sort_peers(peers);
  return peers;
}

std::vector<std::string> trackers_of(const lt::torrent_handle& handle) {
  std::vector<std::string> all;
  for (const auto& tracker : handle.trackers())
    all.push_back(tracker.url);
  std::ranges::sort(all);
  // Once each by the address they stand for, as the torrent wrote one of them: the same tracker
  // may come written twice ("HTTP://T/a" and "http://t/a"). libtorrent shuffles a tier, so the
  // text kept is the first in order, not the first met.
  std::vector<std::string> out;
  std::set<std::string> seen;
  for (auto& tracker : all) {
    const auto url = jvr_engine::url::Url::parse(tracker);
    if (seen.insert(url ? url->str() : tracker).second) out.push_back(std::move(tracker));
  }
  return out;
}

// The status must come from query_pieces, or the pieces are empty.
std::vector<bool> pieces_of(const lt::torrent_status& status) {
  std::vector<bool> out;
  out.reserve(static_cast<std::size_t>(status.pieces.size()));
  for (const bool piece : status.pieces)
    out.push_back(piece);
  return out;
}

namespace {

void read_into(watch::Map& map, const lt::torrent_handle& handle, Samples& samples,
               const watch::Asked& asked) {
  {
    const auto id = id_of(handle.info_hashes());
    auto seen = read_one(handle, id, samples);
    if (asked.contains(id)) {
      // read_one returns a pointer to const, so the swarm goes into a copy that then takes its
      // place.
      auto detailed = std::make_shared<watch::Seen>(*seen);
      const auto status = handle.status(lt::torrent_handle::query_pieces);
      detailed->swarm = Swarm{peers_of(handle), trackers_of(handle), pieces_of(status)};
      seen = std::move(detailed);
    }
    map.insert_or_assign(id, std::move(seen));
  }
}

}  // namespace

watch::Map read_all(lt::session& session, Samples& samples, const watch::Asked& asked) {
  watch::Map map;
  for (const auto& handle : session.get_torrents()) {
    // The try stands inside the loop, so a torrent that throws loses its own entry and the rest
    // are still read.
    try {
      read_into(map, handle, samples, asked);
    } catch (const std::exception&) {
      // Removed while it was read: the next pass no longer lists it.
    }
  }
  return map;
}

}  // namespace jvr_torrent
