/*
 * Saves the torrents of a running session to disk and adds them again at start. Each torrent has
 * an entry in the session file and a resume record of its own, and restoring needs its .torrent
 * file as well. libtorrent answers a save request later with an alert, so the pump pops alerts,
 * writes the records they carry, counts the answers and wakes waiters. The blocking saves ask
 * first, then run that pump until the counts move or ten seconds pass. The pump also feeds running
 * look-ups, carries out delayed pauses and starts the regular save; separate locks guard the
 * alerts, events, look-ups, pauses, orders and known peers.
 */
#include "session/resume.hpp"

#include <algorithm>

#include <libtorrent/alert_types.hpp>
#include <libtorrent/read_resume_data.hpp>
#include <libtorrent/torrent_status.hpp>
#include <libtorrent/write_resume_data.hpp>

#include "files/whole_file.hpp"
#include "kiln_json/json_read.hpp"
#include "kiln_text/ascii.hpp"
#include "metainfo/parsed.hpp"

namespace jvr_torrent {

namespace {

constexpr const char* kSessionJson = "session.json";
// Measured from the last save_all and tested inside pump_once, so a save happens at the first pump
// after the three minutes, not on a timer of its own.
constexpr auto kSaveEvery = std::chrono::minutes(3);
// The peers kept for a torrent across starts.
constexpr std::size_t kKnownPeers = 100;

lt::span<const char> chars(const std::string& text) {
  return {text.data(), static_cast<std::ptrdiff_t>(text.size())};
}

// "1.2.3.4:5" or "[::1]:5".
std::optional<lt::tcp::endpoint> endpoint_of(const std::string& text) {
  // The last colon splits off the port, because an IPv6 address has colons of its own. "[::1]:5"
  // gives the host "[::1]", which loses its brackets to become "::1", and the port 5.
  const auto colon = text.rfind(':');
  if (colon == std::string::npos) return std::nullopt;
  auto host = text.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  lt::error_code error;
  const auto address = lt::make_address(host, error);
  // Text without leading digits gives 0, which the range check below refuses together with
  // negative ports and those above 65535.
  const auto port = std::atoi(text.c_str() + colon + 1);
  if (error || port <= 0 || port > 65535) return std::nullopt;
  return lt::tcp::endpoint(address, static_cast<std::uint16_t>(port));
}

// "1.2.3.4:5" or "[::1]:5", as the session file and the peer list write an address.
std::string address_text(const Endpoint& peer) {
  const bool v6 = peer.address.find(':') != std::string::npos;
  return (v6 ? "[" + peer.address + "]" : peer.address) + ":" + std::to_string(peer.port);
}

// The running look-up of the alert's torrent; none for every other torrent.
std::shared_ptr<Lookup> lookup_of(Torrents::Impl& impl, const lt::torrent_handle& handle) try {
  if (!handle.is_valid()) return nullptr;
  const lt::sha1_hash hash = handle.info_hashes().get_best();
  // The map is locked for the search alone. The shared pointer handed back keeps the look-up alive
  // for the caller even if its entry is erased afterwards.
  std::lock_guard guard(impl.lookups_lock);
  const auto it = impl.lookups.find(hash);
  return it == impl.lookups.end() ? nullptr : it->second;
} catch (const std::exception&) {
  // The torrent left the session meanwhile: the alerts after it must still be read.
  return nullptr;
}

// Counts the peers an alert brings to a running look-up, and the DHT's nodes; whether it was
// one of those alerts.
bool count_for_lookups(Torrents::Impl& impl, const lt::alert* alert) {
  // The counters add up what each reply reports, so a peer named by two replies counts twice. A
  // reply for a torrent without a look-up changes no counter but still makes the function return
  // true, so the pump skips it.
  if (const auto* reply = lt::alert_cast<lt::tracker_reply_alert>(alert)) {
    // The DHT's announces are counted by their own alert.
    if (*reply->tracker_url() && reply->num_peers > 0)
      if (const auto lookup = lookup_of(impl, reply->handle))
        lookup->from_trackers += static_cast<std::uint32_t>(reply->num_peers);
  } else if (const auto* dht = lt::alert_cast<lt::dht_reply_alert>(alert)) {
    if (dht->num_peers > 0)
      if (const auto lookup = lookup_of(impl, dht->handle))
        lookup->from_dht += static_cast<std::uint32_t>(dht->num_peers);
  } else if (const auto* local = lt::alert_cast<lt::lsd_peer_alert>(alert)) {
    if (const auto lookup = lookup_of(impl, local->handle)) ++lookup->from_local;
  } else if (const auto* stats = lt::alert_cast<lt::dht_stats_alert>(alert)) {
    // A negative node count would turn into a huge number in the unsigned sum, so it is raised to
    // 0 first.
    std::uint32_t nodes = 0;
    for (const auto& bucket : stats->routing_table)
      nodes += static_cast<std::uint32_t>(std::max(bucket.num_nodes, 0));
    std::lock_guard guard(impl.lookups_lock);
    auto& tables = impl.dht_tables;
    const lt::udp::endpoint at = stats->local_endpoint;
    // A table is known by its local endpoint, and a new report replaces the old one instead of
    // adding to it. If one endpoint reports 100 nodes and another 40, the total is 140; when the
    // first then reports 120, it becomes 160.
    const auto it =
        std::ranges::find(tables, at, &std::pair<lt::udp::endpoint, std::uint32_t>::first);
    if (it == tables.end())
      tables.emplace_back(at, nodes);
    else
      it->second = nodes;
    std::uint32_t total = 0;
    for (const auto& table : tables)
      total += table.second;
    impl.dht_nodes = total;
  } else {
    return false;
  }
  return true;
}

}  // namespace

std::filesystem::path resume::record_path(const std::filesystem::path& session_dir,
                                          const std::string& id) {
  // Lower-casing the id gives one file name for a hash however its letters were written.
  return session_dir / (kiln_text::ascii_lower(id) + ".bitv");
}

lt::add_torrent_params resume::read_record(const std::filesystem::path& session_dir,
                                           const std::string& id) {
  // A missing, unreadable or undecodable record ends in empty parameters, not an error. restore
  // then still adds the torrent from its .torrent file, with the save path taken from the session
  // file.
  const auto record = files::whole_file(record_path(session_dir, id), files::kTorrentBound);
  if (!record) return {};
  lt::error_code error;
  auto params = lt::read_resume_data(chars(*record), error);
  if (error) return {};
  // Only the pieces and the files' places: trackers, flags and limits are the caller's.
  params.trackers.clear();
  // The tiers run parallel to the tracker list by index, so they have to go together with it;
  // otherwise old tiers would apply to the trackers restore appends.
  params.tracker_tiers.clear();
  params.url_seeds.clear();
  params.peers.clear();
  // libtorrent's default flags include paused and auto-managed, which is why restore sets or
  // clears both itself before adding the torrent.
  params.flags = lt::torrent_flags::default_flags;
  // -1 means no limit to libtorrent.
  params.download_limit = -1;
  params.upload_limit = -1;
  return params;
}

void resume::keep_torrent(const std::filesystem::path& session_dir, const std::string& id,
                          std::span<const std::uint8_t> bytes) {
  files::write_whole(session_dir / (id + ".torrent"),
                     std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Builds the whole document anew from the torrents in the session, so one that was removed
// disappears from the file with the next write. The try inside the loop limits a failure to the
// torrent it came from.
void Torrents::Impl::write_session_file() {
  kiln_json::Value torrents = kiln_json::Value::object();
  for (const auto& handle : session->get_torrents())
    try {
      const auto status = handle.status({});
      const auto id = id_of(handle.info_hashes());
      kiln_json::Value entry = kiln_json::Value::object();
      entry["info_hash"] = id;
      entry["trackers"] = trackers_of(handle);
      entry["paused"] = static_cast<bool>(status.flags & lt::torrent_flags::paused);
      entry["save_path"] = status.save_path;
      entry["added"] = static_cast<std::int64_t>(status.added_time);
      // The peers it was given, which a paused torrent is not connected to, and those of
      // this session, so that the next one need not wait for a tracker to find them.
      std::vector<std::string> addresses;
      // Known peers come first, so they keep their places when the list reaches its limit.
      // Connected peers fill what is left: with 98 known ones, at most two are added. Duplicates
      // are found by comparing text, so both sources have to write an address alike.
      for (const auto& peer : known_of(id))
        addresses.push_back(address_text(peer));
      for (const auto& peer : peers_of(handle))
        if (addresses.size() < kKnownPeers &&
            std::ranges::find(addresses, peer.address) == addresses.end())
          addresses.push_back(peer.address);
      entry["peers"] = std::move(addresses);
      torrents[id] = std::move(entry);
    } catch (const std::exception&) {
      // Removed while it was read: it is no longer the session's.
    }
  kiln_json::Value doc = {{"version", 2}, {"torrents", std::move(torrents)}};
  // Bytes that are not valid UTF-8, as a path may hold, are replaced; the strict handler would
  // throw and the session file would not be written.
  const auto text = doc.dump(-1, ' ', false, kiln_json::Value::error_handler_t::replace);
  // The text goes to a temporary file in the same folder and is renamed over the old one after a
  // successful write. If that write fails, the previous session file stays as it was.
  const auto temp = session_dir / "session.json.jvr-tmp";
  std::error_code ignored;
  if (files::write_whole(temp, text))
    std::filesystem::rename(temp, session_dir / kSessionJson, ignored);
}

// Sends the requests without waiting; the records are written when pump_once meets the answers.
// The result is the number of requests sent, which save_and_wait uses to know how many answers to
// expect.
std::size_t Torrents::Impl::save_all() {
  std::size_t asked = 0;
  for (const auto& handle : session->get_torrents())
    try {
      if (!handle.need_save_resume_data()) continue;
      handle.save_resume_data(lt::torrent_handle::flush_disk_cache);
      ++asked;
    } catch (const std::exception&) {
      // Removed meanwhile: nothing of it is saved.
    }
  // Set even when no torrent needed saving, so the next regular save is a full interval away.
  last_save = std::chrono::steady_clock::now();
  return asked;
}

void Torrents::Impl::pump() {
  try {
    pump_once();
  } catch (const std::exception&) {
    // A torrent removed while its alert or its pause was handled: the next pump goes on.
  }
}

void Torrents::Impl::pump_once() {
  // The popped alerts belong to the session and stay valid until the next pop_alerts, so the lock
  // is held while they are read. A second pump at the same time would free them under this one.
  std::lock_guard guard(alerts);
  std::vector<lt::alert*> popped;
  session->pop_alerts(&popped);
  bool saved = false;
  bool news = false;
  for (const auto* alert : popped) {
    if (count_for_lookups(*this, alert)) continue;
    if (const auto* done = lt::alert_cast<lt::save_resume_data_alert>(alert)) {
      const auto id = id_of(done->params.info_hashes);
      // A record of a torrent removed since, or added again since, is not the torrent's now.
      if (done->handle.is_valid() &&
          session->find_torrent(done->handle.info_hash()) == done->handle) {
        const auto bytes = lt::write_resume_data_buf(done->params);
        files::write_whole(resume::record_path(session_dir, id),
                           std::string_view(bytes.data(), bytes.size()));
      }
      // Counted even when the record was not written because the torrent had gone. save_and_wait
      // counts answers, not files, and would otherwise run to its deadline.
      ++answered_saves;
      {
        // Raised after the write above, so once save_one sees the count move, the pump is already
        // past writing the record.
        std::lock_guard count(events_lock);
        ++saves_of[id];
      }
      saved = true;
    } else if (const auto* refused = lt::alert_cast<lt::save_resume_data_failed_alert>(alert)) {
      // A refusal is an answer too: both counters move so that neither blocking save waits on for
      // a record that will not come.
      ++answered_saves;
      if (refused->handle.is_valid()) {
        std::lock_guard count(events_lock);
        ++saves_of[id_of(refused->handle.info_hashes())];
      }
    } else if (const auto* paused = lt::alert_cast<lt::torrent_paused_alert>(alert)) {
      if (paused->handle.need_save_resume_data()) paused->handle.save_resume_data();
      saved = true;
    } else if (const auto* finished = lt::alert_cast<lt::torrent_finished_alert>(alert)) {
      // A finished torrent's record names every piece, so no later start checks them.
      finished->handle.save_resume_data(lt::torrent_handle::flush_disk_cache);
    } else if (lt::alert_cast<lt::metadata_received_alert>(alert) ||
               lt::alert_cast<lt::torrent_removed_alert>(alert)) {
      news = true;
    }
  }
  // A pause asked for while the torrent was starting happens once it has started.
  {
    std::lock_guard pause_guard(pausing_lock);
    for (auto it = pausing.begin(); it != pausing.end();) {
      // An entry leaves the set when its id does not parse to a hash, when its torrent is gone, or
      // once the torrent is paused. While files or resume data are being checked it stays for the
      // next pump.
      auto ref = id(*it);
      const auto* hash = ref ? std::get_if<InfoHash>(&*ref) : nullptr;
      lt::torrent_handle handle;
      if (hash)
        handle =
            session->find_torrent(lt::sha1_hash(reinterpret_cast<const char*>(hash->bytes.data())));
      if (!handle.is_valid()) {
        it = pausing.erase(it);
        continue;
      }
      const auto status = handle.status({});
      if (status.state == lt::torrent_status::checking_files ||
          status.state == lt::torrent_status::checking_resume_data) {
        ++it;
        continue;
      }
      if (!(status.flags & lt::torrent_flags::paused)) handle.pause();
      it = pausing.erase(it);
    }
  }
  // The requests sent here are answered in a later pump, which then also writes the session file.
  if (std::chrono::steady_clock::now() - last_save >= kSaveEvery) save_all();
  if (saved) write_session_file();
  if (news || saved || !popped.empty()) {
    std::lock_guard events_guard(events_lock);
    events.notify_all();
  }
}

// Blocks until an answer for this torrent has been handled or ten seconds have passed, and does
// not tell the caller which. It pumps by itself, so it must not be called with the alerts or
// events lock held.
void Torrents::Impl::save_one(const lt::torrent_handle& handle) {
  const auto id = id_of(handle.info_hashes());
  const auto count = [&] {
    std::lock_guard guard(events_lock);
    const auto it = saves_of.find(id);
    return it == saves_of.end() ? std::uint64_t{0} : it->second;
  };
  // Read before the request goes out. Read afterwards, it could already include the answer if
  // another thread pumped in between, and the loop would wait for a second one.
  const auto before = count();
  handle.save_resume_data(lt::torrent_handle::flush_disk_cache);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (count() == before && std::chrono::steady_clock::now() < deadline) {
    session->wait_for_alert(std::chrono::milliseconds(100));
    pump();
  }
}

// A torrent without an entry has the normal order, so the map need not list every torrent.
std::uint8_t Torrents::Impl::order_of(std::string_view id) const {
  std::lock_guard guard(orders_lock);
  const auto it = orders.find(id);
  return it == orders.end() ? kNormalOrder : it->second;
}

void Torrents::Impl::know(const std::string& id, const std::vector<Endpoint>& peers) {
  std::lock_guard guard(known_lock);
  auto& kept = known[id];
  for (const auto& peer : peers) {
    // The first ones are those it was given: a swarm met over many starts does not crowd them
    // out, nor grow the saved session without end.
    if (kept.size() >= kKnownPeers) break;
    if (std::ranges::find(kept, peer) == kept.end()) kept.push_back(peer);
  }
}

// Returns a copy, so the caller can walk it without holding the lock while know adds peers.
std::vector<Endpoint> Torrents::Impl::known_of(std::string_view id) const {
  std::lock_guard guard(known_lock);
  const auto it = known.find(id);
  return it == known.end() ? std::vector<Endpoint>() : it->second;
}

void resume::save_and_wait(Torrents::Impl& impl) {
  std::uint64_t wanted = 0;
  {
    // Holding the alerts lock keeps a pump from counting an answer between reading the counter and
    // sending the requests. With 7 answers so far and 3 requests, the loop waits for 10. The lock
    // ends with this block because pump takes it itself.
    std::lock_guard guard(impl.alerts);
    wanted = impl.answered_saves + impl.save_all();
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (impl.answered_saves < wanted && std::chrono::steady_clock::now() < deadline) {
    impl.session->wait_for_alert(std::chrono::milliseconds(100));
    impl.pump();
  }
  // Written even after a timeout, so the list of torrents is current although a record may still
  // be the older one.
  impl.write_session_file();
}

void resume::restore(Torrents::Impl& impl) {
  const auto text = files::whole_file(impl.session_dir / kSessionJson, files::kSessionBound);
  if (!text) return;
  auto doc = kiln_json::parse(*text);
  if (!doc || !doc->is_object()) return;
  const auto torrents = doc->find("torrents");
  if (torrents == doc->end() || !torrents->is_object()) return;
  // A torrent whose entry, .torrent file or save path can't be used is skipped by itself, and the
  // others are still added.
  for (const auto& [name, torrent] : torrents->items()) {
    const auto hash = torrent.find("info_hash");
    if (hash == torrent.end() || !hash->is_string()) continue;
    const auto id = kiln_text::ascii_lower(hash->get<std::string>());
    const auto bytes =
        files::whole_file(impl.session_dir / (id + ".torrent"), files::kTorrentBound);
    if (!bytes) continue;
    auto params = read_record(impl.session_dir, id);
    lt::error_code error;
    auto info = std::make_shared<lt::torrent_info>(chars(*bytes), error, lt::from_span);
    if (error) continue;
    params.ti = std::move(info);
    // The path in the resume record wins; the one in the session file serves when there was no
    // readable record.
    if (params.save_path.empty()) {
      const auto path = torrent.find("save_path");
      if (path == torrent.end() || !path->is_string()) continue;
      params.save_path = path->get<std::string>();
    }
    if (const auto listed = torrent.find("trackers");
        listed != torrent.end() && listed->is_array()) {
      for (const auto& tracker : *listed) {
        if (tracker.is_string()) params.trackers.push_back(tracker.get<std::string>());
      }
    }
    if (const auto peers = torrent.find("peers"); peers != torrent.end() && peers->is_array()) {
      std::vector<Endpoint> kept;
      for (const auto& peer : *peers) {
        if (const auto endpoint =
                peer.is_string() ? endpoint_of(peer.get<std::string>()) : std::nullopt) {
          params.peers.push_back(*endpoint);
          kept.push_back({endpoint->address().to_string(), endpoint->port()});
        }
      }
      // Kept on for the saves of this session, also while the torrent is paused.
      impl.know(id, kept);
    }
    // Without auto-management libtorrent's queue does not start or pause the torrent by itself, so
    // the saved paused state set below holds.
    params.flags &= ~lt::torrent_flags::auto_managed;
    const auto paused = torrent.find("paused");
    if (paused != torrent.end() && paused->is_boolean() && paused->get<bool>()) {
      params.flags |= lt::torrent_flags::paused;
    } else {
      params.flags &= ~lt::torrent_flags::paused;
    }
    apply_renames(impl, id, params);
    impl.session->add_torrent(std::move(params), error);
  }
}

}  // namespace jvr_torrent
