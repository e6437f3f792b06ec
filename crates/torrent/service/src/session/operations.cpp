/*
 * Adds, looks up, changes and removes torrents in one libtorrent session, with the work wrapped in
 * engine_call or engine_call_or so that a failed call becomes an error or a fallback value. In
 * most methods id turns the caller's text into a reference, find turns that into a handle, and an
 * invalid handle is answered with Unknown. A second route reads the watch's snapshot instead,
 * which costs no lookup in the session. Changes to a torrent's run state or files end in refresh,
 * which replaces its snapshot entry. Adding and removing also rewrite the saved session while
 * holding the alerts lock.
 */
#include <libtorrent/alert_types.hpp>
#include <libtorrent/magnet_uri.hpp>
#include <libtorrent/peer_info.hpp>
#include <libtorrent/torrent_status.hpp>

#include "jvr_crash/logs/logs.hpp"
#include "jvr_torrent/metainfo.hpp"
#include "jvr_torrent/names.hpp"
#include "jvr_torrent/trackers.hpp"
#include "kiln_text/visible.hpp"
#include "metainfo/parsed.hpp"
#include "session/impl.hpp"
#include "session/resume.hpp"

namespace jvr_torrent {

namespace {

// A view and not a copy: the bytes must outlive whatever reads the span.
lt::span<const char> char_view(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), static_cast<std::ptrdiff_t>(bytes.size())};
}

// Told where a torrent comes in, so that a tracker that is gone has its reason in the log.
std::vector<LeftOut> told(std::vector<LeftOut> left_out) {
  auto& log = jvr_crash::logs::logger("jvr_torrent");
  for (const auto& left : left_out) {
    if (left.web_seed) {
      log.warn("torrents: left out the web seed {}: {}", kiln_text::visible(left.tracker),
               left.why);
    } else {
      log.warn("torrents: left out the tracker {}: {}", kiln_text::visible(left.tracker), left.why);
    }
  }
  // Handed back so that metadata can log the list and keep it in one expression; add only wants
  // the logging.
  return left_out;
}

// Covers both checking states, since a pause in either would stop the check. pause puts its work
// off while this holds.
bool starting(const lt::torrent_status& status) {
  return status.state == lt::torrent_status::checking_files ||
         status.state == lt::torrent_status::checking_resume_data;
}

// The .torrent of listed metadata: its trackers and the info dictionary byte for byte.
std::vector<std::uint8_t> torrent_bytes(const lt::torrent_info& info,
                                        const std::vector<std::string>& trackers) {
  std::string out = "d";
  if (!trackers.empty()) {
    out += "13:announce-listl";
    for (const auto& tracker : trackers)
      out += "l" + std::to_string(tracker.size()) + ":" + tracker + "e";
    out += "e";
  }
  out += "4:info";
  const auto section = info.info_section();
  // Copied raw, because the info hash is taken over exactly these bytes: encoding the dictionary
  // again could give the torrent another identity.
  out.append(section.data(), static_cast<std::size_t>(section.size()));
  out += "e";
  return {out.begin(), out.end()};
}

// libtorrent holds a limit as an int: the top of the range is its largest.
int engine_limit(std::optional<std::uint64_t> limit) {
  // The comparison is made in 64 bits before the cast. If normal_limit leaves 3,000,000,000 as it
  // is, the result is 2,147,483,647, where a bare cast would turn negative. The result is
  // therefore never below zero, which set_torrent_limits counts on when it compares.
  return static_cast<int>(
      std::min<std::uint64_t>(normal_limit(limit), std::numeric_limits<int>::max()));
}

// Written only when it changes.
void set_session_limit(lt::session& session, int setting, std::optional<std::uint64_t> limit) {
  const int value = engine_limit(limit);
  if (session.get_settings().get_int(setting) == value) return;
  // The pack carries this one setting, and apply_settings leaves those that are not in it as they
  // are.
  lt::settings_pack change;
  change.set_int(setting, value);
  session.apply_settings(std::move(change));
}

}  // namespace

// An unknown hash or an index past the end gives an invalid handle, not an error, so callers must
// test is_valid before using it. An index counts within the list as the session returns it during
// this call, and so is no lasting name for a torrent.
lt::torrent_handle find(const lt::session& session, const TorrentRef& ref) {
  if (const auto* hash = std::get_if<InfoHash>(&ref)) {
    return session.find_torrent(lt::sha1_hash(reinterpret_cast<const char*>(hash->bytes.data())));
  }
  const auto index = std::get<SessionIndex>(ref).index;
  const auto all = session.get_torrents();
  if (index >= all.size()) return {};
  return all[index];
}

// Whether the torrent brings a folder of its own: it has several files, or its only file lies in
// one. "a/b.txt" alone is rooted, "b.txt" alone is not. File 0 must exist.
bool rooted(const lt::file_storage& files) {
  return files.num_files() > 1 ||
         files.file_path(lt::file_index_t(0)).find('/') != std::string::npos;
}

// Makes the files land directly in the given folder. libtorrent puts a torrent's root folder below
// save_path, so for a rooted torrent save_path is the folder's parent and the root takes the
// folder's name. With "/data/Show/" and a file "Pack/a.mkv", save_path becomes "/data" and the
// file is renamed "Show/a.mkv". params.ti must be set, and folder_of does the reverse.
void place_in(lt::add_torrent_params& params, const std::filesystem::path& folder) {
  auto normal = folder.lexically_normal();
  // A trailing slash leaves the file name empty after normalising; taking the parent turns
  // "/data/Show/" into "/data/Show", so that the root gets a real name.
  if (normal.filename().empty()) normal = normal.parent_path();
  const auto& files = params.ti->orig_files();
  if (!rooted(files)) {
    params.save_path = normal.string();
    return;
  }
  params.save_path = normal.parent_path().string();
  const auto root = normal.filename().string();
  for (const auto index : files.file_range()) {
    const auto path = files.file_path(index);
    const auto slash = path.find('/');
    // A file whose root already bears the folder's name needs no entry.
    if (slash == std::string::npos || path.substr(0, slash) == root) continue;
    params.renamed_files[index] = root + path.substr(slash);
  }
}

// The folder that place_in was given, found again from a running torrent. Whether there is a root
// is judged by the original names, but its name is read from files(), where renames show:
// "Show/a.mkv" under "/data" gives "/data/Show". Without metadata, or without a root, save_path is
// the answer.
std::filesystem::path folder_of(const lt::torrent_handle& handle, const std::string& save_path) {
  const auto info = handle.torrent_file();
  if (!info || !rooted(info->orig_files())) return save_path;
  const auto path = info->files().file_path(lt::file_index_t(0));
  return std::filesystem::path(save_path) / path.substr(0, path.find('/'));
}

// Puts back a remembered file name, for a torrent with a single real file. It has to run after
// place_in, whose renamed path it builds on: with "Show/a.mkv" placed and "b.mkv" remembered, the
// file becomes "Show/b.mkv".
void apply_renames(Torrents::Impl& impl, const std::string& id, lt::add_torrent_params& params) {
  if (!params.ti) return;
  const auto renamed = impl.renames.get_renamed_file(impl.session_dir, id);
  if (!renamed) return;
  const auto& files = params.ti->files();
  std::optional<lt::file_index_t> only;
  for (const auto index : files.file_range()) {
    // Pad files only fill space between real ones, so a torrent of one file and its padding still
    // counts as having one.
    if (files.pad_file_at(index)) continue;
    // With a second real file, the one remembered name cannot tell which file it belongs to, so
    // nothing is renamed.
    if (only) return;
    only = index;
  }
  if (!only) return;
  // The name place_in chose goes before the torrent's own, or the file would return to the old
  // root folder.
  const auto placed = params.renamed_files.find(*only);
  const auto name = placed != params.renamed_files.end() ? placed->second : files.file_path(*only);
  const auto top = std::filesystem::path(name).begin()->string();
  // The file keeps the torrent's own folder, if it has one.
  params.renamed_files[*only] = files.num_files() > 1 || name.find('/') != std::string::npos
                                    ? (std::filesystem::path(top) / *renamed).string()
                                    : renamed->string();
}

// A missing file list means all files, while an empty one means none. readd_now calls this from
// inside its own engine_call, so the two must be able to nest.
std::expected<std::string, TorrentError> Torrents::add(std::span<const std::uint8_t> bytes,
                                                       const std::filesystem::path& folder,
                                                       std::optional<std::vector<int>> files,
                                                       bool paused,
                                                       const std::vector<Endpoint>& peers) {
  return engine_call(*impl_, [&]() -> std::expected<std::string, TorrentError> {
    if (auto checked = check_bytes(bytes); !checked) return std::unexpected(checked.error());
    auto parsed = parse_torrent(bytes);
    if (!parsed) return std::unexpected(TorrentError(TorrentError::NotATorrent{}));
    // Worked out from the bytes before the engine sees them: the resume record, the renames and
    // the kept .torrent are all filed under this id, and the engine's answer is compared with it
    // at the end.
    const auto expected_id = id_of((*parsed)->info_hashes());
    told(trackers::left_out(bytes));
    const auto filtered = trackers::filter_torrent(bytes, impl_->proxied);
    // May point into filtered, which therefore has to live until the bytes have been parsed and
    // kept.
    const std::span<const std::uint8_t> given =
        filtered ? std::span<const std::uint8_t>(*filtered) : bytes;

    // The resume record is the base, and what this call decides is written over it: metadata, file
    // names, folder, paused flag and priorities. Whatever else the record holds goes to the engine
    // as read.
    lt::add_torrent_params params = resume::read_record(impl_->session_dir, expected_id);
    lt::error_code error;
    params.ti = std::make_shared<lt::torrent_info>(char_view(given), error, lt::from_span);
    if (error) return std::unexpected(TorrentError(TorrentError::NotATorrent{}));
    // Names from the record may belong to another folder. They are cleared first, then place_in
    // and apply_renames build them anew, in that order.
    params.renamed_files.clear();
    place_in(params, folder);
    // With auto_managed on, libtorrent's queue would start and pause the torrent by its own rules
    // and override the caller's choice.
    params.flags &= ~(lt::torrent_flags::auto_managed | lt::torrent_flags::paused);
    if (paused) params.flags |= lt::torrent_flags::paused;
    params.file_priorities.clear();
    if (files) {
      // Starts with no file wanted and switches on the listed ones: for three files and the list
      // {0, 2}, only the middle one stays off. Indexes outside the torrent are passed over. If no
      // list was given, the vector stays empty and the engine uses its default for each file.
      params.file_priorities.assign(static_cast<std::size_t>(params.ti->num_files()),
                                    lt::dont_download);
      for (const int index : *files) {
        if (index >= 0 && index < params.ti->num_files()) {
          params.file_priorities[static_cast<std::size_t>(index)] = lt::default_priority;
        }
      }
    }
    for (const auto& peer : peers) {
      // An error of its own, so that one unreadable address drops that peer alone and does not
      // fail the add.
      lt::error_code bad;
      const auto address = lt::make_address(peer.address, bad);
      if (!bad) params.peers.emplace_back(address, peer.port);
    }
    impl_->know(expected_id, peers);
    apply_renames(*impl_, expected_id, params);
    // Keeps the same bytes the engine is given, after the tracker filter, so that both hold the
    // same torrent.
    resume::keep_torrent(impl_->session_dir, expected_id, given);

    lt::torrent_handle handle;
    {
      std::lock_guard guard(impl_->adding);
      // params is moved from here on, so nothing below may read it.
      handle = impl_->session->add_torrent(std::move(params), error);
    }
    if (error) return std::unexpected(engine(error.message()));
    const auto answered = id_of(handle.info_hashes());
    if (answered != expected_id) {
      return std::unexpected(engine("the session answered with another torrent (" + answered +
                                    ") for " + expected_id));
    }
    {
      // The saved session holds it, and its peers, from now on, not from the next save: a
      // program killed before that finds them there.
      std::lock_guard guard(impl_->alerts);
      impl_->write_session_file();
    }
    refresh(expected_id);
    return expected_id;
  });
}

// Lists a torrent's files without adding it for good. A .torrent file is read on the spot; a
// magnet link goes into the session as a scratch torrent in upload mode until its metadata comes,
// the limit runs out, the look-up is given up or the session closes. That torrent is then taken
// out again, whatever the outcome.
std::expected<Meta, TorrentError> Torrents::metadata(const Source& source,
                                                     std::chrono::milliseconds limit,
                                                     const std::shared_ptr<Lookup>& lookup) {
  if (const auto* file = source.get_if<Source::File>()) {
    // Listed without the session: libtorrent reads the bytes as they are.
    const auto filtered = trackers::filter_torrent(file->bytes, impl_->proxied);
    auto meta = meta_of(filtered ? *filtered : file->bytes);
    // Taken from the bytes as they came, not from the filtered ones.
    if (meta) meta->left_out = told(trackers::left_out(file->bytes));
    return meta;
  }
  return engine_call(*impl_, [&]() -> std::expected<Meta, TorrentError> {
    // A source that is no File has to be a Magnet here: the pointer is used without a test.
    const auto& link = source.get_if<Source::Magnet>()->link;
    auto left_out = told(trackers::left_out_of_magnet(link));
    const auto filtered = trackers::filter_magnet(link, impl_->proxied);
    if (lookup) {
      // Counted after the filter, so the look-up shows the trackers that will really be asked.
      lookup->trackers = static_cast<std::uint32_t>(trackers::in_magnet(filtered).size());
      lookup->dht_on = impl_->session->is_dht_running();
    }
    lt::error_code error;
    auto params = parse_magnet(filtered, error);
    // Whatever libtorrent cannot read as a magnet link is not one.
    if (error) return std::unexpected(TorrentError(TorrentError::NotATorrent{}));
    // Copied now, as are the peers below, because params is moved into the session before the
    // results are put together.
    const auto trackers = params.trackers;
    std::vector<Endpoint> own;
    for (const auto& peer : params.peers)
      own.push_back({peer.address().to_string(), peer.port()});
    // Upload mode writes nothing; the scratch folder catches what it would.
    params.save_path = (impl_->config.folder / "unsorted").string();
    params.flags &= ~(lt::torrent_flags::auto_managed | lt::torrent_flags::paused);
    params.flags |= lt::torrent_flags::upload_mode;
    // A look-up of the same torrent let go a moment ago may still be leaving the session.
    const auto leaving = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waits up to ten seconds for an earlier scratch torrent of the same hash to go, looking again
    // at each event or at least every 100 ms, so that closing is noticed soon.
    for (auto old = impl_->session->find_torrent(params.info_hashes.get_best());
         old.is_valid() && std::chrono::steady_clock::now() < leaving && !impl_->closing;
         old = impl_->session->find_torrent(params.info_hashes.get_best())) {
      const auto status = old.status(lt::torrent_handle::query_save_path);
      const bool scratch =
          (status.flags & lt::torrent_flags::upload_mode) && status.save_path == params.save_path;
      // Only a torrent in upload mode with the scratch save path is on its way out. Another one
      // stays in the list, so waiting is pointless and the check below reports it.
      if (!scratch) break;
      std::unique_lock wait(impl_->events_lock);
      impl_->events.wait_for(wait, std::chrono::milliseconds(100));
    }
    if (impl_->session->find_torrent(params.info_hashes.get_best()).is_valid()) {
      return std::unexpected(engine("the torrent is in the list already"));
    }
    const lt::sha1_hash listed = params.info_hashes.get_best();
    if (lookup) {
      // Listed before the torrent is added, so that its first alerts already find the look-up.
      std::lock_guard guard(impl_->lookups_lock);
      impl_->lookups[listed] = lookup;
    }
    // The alerts' counts stop going to the look-up once it has ended.
    struct Unlist {
      Impl& impl;
      lt::sha1_hash hash;
      bool on;
      // As a destructor it runs on each way out of the lambda, be it success, timeout, early error
      // or exception.
      ~Unlist() {
        if (!on) return;
        std::lock_guard guard(impl.lookups_lock);
        impl.lookups.erase(hash);
      }
    } unlist{*impl_, listed, lookup != nullptr};
    auto handle = impl_->session->add_torrent(std::move(params), error);
    if (error) return std::unexpected(engine(error.message()));

    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The DHT's node count is asked for about once a second while a look-up shows it.
    auto next_stats = std::chrono::steady_clock::now();
    std::shared_ptr<const lt::torrent_info> info;
    // Peers drop a torrent that wants nothing from them: every one met along the way counts.
    std::vector<Endpoint> met;
    std::vector<lt::peer_info> now;
    while (true) {
      // The peers are read before the test that ends the loop, so those of the round in which the
      // metadata arrives are still counted.
      info = handle.torrent_file();
      handle.get_peer_info(now);
      for (const auto& peer : now) {
        Endpoint endpoint{peer.ip.address().to_string(), peer.ip.port()};
        if (std::ranges::find(met, endpoint) == met.end()) met.push_back(std::move(endpoint));
      }
      if (lookup) {
        lookup->peers_found = static_cast<std::uint32_t>(handle.status({}).list_peers);
        lookup->peers_connected = static_cast<std::uint32_t>(now.size());
        lookup->dht_nodes = impl_->dht_nodes.load();
        if (lookup->dht_on && std::chrono::steady_clock::now() >= next_stats) {
          // The answer comes later as an alert, so the node count stored above stems from an
          // earlier request.
          impl_->session->post_dht_stats();
          next_stats = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        }
      }
      if (info || std::chrono::steady_clock::now() >= deadline) break;
      if ((lookup && lookup->given_up) || impl_->closing) break;
      std::unique_lock wait(impl_->events_lock);
      // Sleeps until an event, but no longer than 100 ms or the time left: with 30 ms to the
      // deadline it waits 30. The short steps also let given_up and closing be seen.
      impl_->events.wait_for(
          wait, std::min<std::chrono::steady_clock::duration>(
                    deadline - std::chrono::steady_clock::now(), std::chrono::milliseconds(100)));
    }
    // Done on success and failure alike. info is a shared pointer, so the metadata outlives the
    // torrent it came from.
    impl_->session->remove_torrent(handle, lt::session::delete_files);
    // Closing is told apart from running out of time. A look-up that was given up ends as
    // MetadataTimeout too, and metadata that did arrive is used even while closing.
    if (!info && impl_->closing) return std::unexpected(stopped_error());
    if (!info) return std::unexpected(TorrentError(TorrentError::MetadataTimeout{}));

    Meta meta;
    meta.bytes = torrent_bytes(*info, trackers);
    // The rebuilt bytes must pass the same check that add makes, or the caller would get a torrent
    // it could not add.
    if (auto checked = check_bytes(meta.bytes); !checked) return std::unexpected(checked.error());
    meta.hash = id_of(info->info_hashes());
    meta.name = info->name().empty() ? meta.hash : info->name();
    meta.files = entries_of(*info);
    meta.piece_length = static_cast<std::uint32_t>(info->piece_length());
    // The link's own peers come first: a torrent given only those needs them at every start.
    meta.peers = own;
    // Adds the peers met on the way, each once: own {A} and met {B, A} give {A, B}. own_peers
    // keeps the link's list apart from these.
    for (auto& peer : met)
      if (std::ranges::find(meta.peers, peer) == meta.peers.end())
        meta.peers.push_back(std::move(peer));
    meta.own_peers = std::move(own);
    meta.left_out = std::move(left_out);
    return meta;
  });
}

// A torrent that is already paused is left as it is, and the call still succeeds.
std::expected<void, TorrentError> Torrents::pause(std::string_view text) {
  return engine_call(*impl_, [&]() -> std::expected<void, TorrentError> {
    auto ref = id(text);
    if (!ref) return std::unexpected(ref.error());
    auto handle = find(*impl_->session, *ref);
    if (!handle.is_valid()) return std::unexpected(TorrentError(TorrentError::Unknown{}));
    const auto status = handle.status({});
    if (starting(status)) {
      // Pausing a check would hold it: the pump pauses the torrent once it has started.
      std::lock_guard guard(impl_->pausing_lock);
      impl_->pausing.insert(watch::key(text));
    } else if (!(status.flags & lt::torrent_flags::paused)) {
      handle.pause();
    }
    refresh(text);
    return {};
  });
}

std::expected<void, TorrentError> Torrents::resume(std::string_view text) {
  return engine_call(*impl_, [&]() -> std::expected<void, TorrentError> {
    auto ref = id(text);
    if (!ref) return std::unexpected(ref.error());
    auto handle = find(*impl_->session, *ref);
    if (!handle.is_valid()) return std::unexpected(TorrentError(TorrentError::Unknown{}));
    {
      // A pause still waiting for the check to end must be withdrawn first, or the torrent would
      // be paused again as soon as it started.
      std::lock_guard guard(impl_->pausing_lock);
      if (auto it = impl_->pausing.find(watch::key(text)); it != impl_->pausing.end()) {
        impl_->pausing.erase(it);
      }
    }
    // A torrent that only had its pieces checked downloads again.
    handle.unset_flags(lt::torrent_flags::upload_mode);
    if (handle.status({}).flags & lt::torrent_flags::paused) handle.resume();
    refresh(text);
    return {};
  });
}

// Touches only a paused torrent; one that runs is left alone. The upload mode set here stays until
// resume clears it.
std::expected<void, TorrentError> Torrents::check_only(std::string_view text) {
  return engine_call(*impl_, [&]() -> std::expected<void, TorrentError> {
    auto ref = id(text);
    if (!ref) return std::unexpected(ref.error());
    auto handle = find(*impl_->session, *ref);
    if (!handle.is_valid()) return std::unexpected(TorrentError(TorrentError::Unknown{}));
    // The engine holds the check of a paused torrent; in upload mode it checks and fetches
    // nothing.
    if (handle.status({}).flags & lt::torrent_flags::paused) {
      handle.set_flags(lt::torrent_flags::upload_mode);
      handle.resume();
    }
    refresh(text);
    return {};
  });
}

std::expected<void, TorrentError> Torrents::remove(std::string_view text, bool delete_files) {
  return engine_call(*impl_, [&]() -> std::expected<void, TorrentError> {
    auto ref = id(text);
    if (!ref) return std::unexpected(ref.error());
    auto handle = find(*impl_->session, *ref);
    if (!handle.is_valid()) {
      // The engine no longer knows the torrent, so a leftover snapshot entry is cleared before the
      // error is returned.
      refresh(text);
      return std::unexpected(TorrentError(TorrentError::Unknown{}));
    }
    // Read before the removal, since the handle cannot be relied on afterwards, and the files and
    // the snapshot entry go by this key.
    const auto key = id_of(handle.info_hashes());
    impl_->session->remove_torrent(handle,
                                   delete_files ? lt::session::delete_files : lt::remove_flags_t{});
    // Failing to delete these files does not undo or fail the removal, which the session has been
    // told of already.
    std::error_code ignored;
    std::filesystem::remove(resume::record_path(impl_->session_dir, key), ignored);
    std::filesystem::remove(impl_->session_dir / (key + ".torrent"), ignored);
    {
      // The saved session forgets it now, not at the next save.
      std::lock_guard guard(impl_->alerts);
      impl_->write_session_file();
    }
    // Put directly and not through refresh, which would ask the engine about a torrent that is
    // just leaving.
    impl_->watch->put(key, nullptr);
    return {};
  });
}

// Replaces the whole choice and does not add to it. With four files and {1, 9}, only file 1 is
// fetched: 9 is outside the torrent and is ignored. An empty set turns every file off.
std::expected<void, TorrentError> Torrents::choose(std::string_view text,
                                                   const std::set<int>& chosen) {
  return engine_call(*impl_, [&]() -> std::expected<void, TorrentError> {
    auto ref = id(text);
    if (!ref) return std::unexpected(ref.error());
    auto handle = find(*impl_->session, *ref);
    if (!handle.is_valid()) return std::unexpected(TorrentError(TorrentError::Unknown{}));
    const auto info = handle.torrent_file();
    // Without metadata there is no file count to size the priorities by.
    if (!info) return std::unexpected(engine("the torrent's file list is not known yet"));
    std::vector<lt::download_priority_t> priorities(static_cast<std::size_t>(info->num_files()),
                                                    lt::dont_download);
    for (const int index : chosen) {
      if (index >= 0 && index < info->num_files()) {
        priorities[static_cast<std::size_t>(index)] = lt::default_priority;
      }
    }
    handle.prioritize_files(priorities);
    refresh(text);
    return {};
  });
}

// Finds the torrent in the snapshot, so one that has not got there yet is Unknown; add refreshes
// before it returns, which lets readd_now and attach call this straight after.
std::expected<void, TorrentError> Torrents::set_order(std::string_view text, std::uint8_t order) {
  return engine_call(*impl_, [&]() -> std::expected<void, TorrentError> {
    const auto seen = impl_->watch->get(text);
    if (!seen || !seen->handle) return std::unexpected(TorrentError(TorrentError::Unknown{}));
    {
      std::lock_guard guard(impl_->orders_lock);
      // Remembered besides being set on the handle, because the sequential flag is the same for 0
      // and 1 and could not tell them apart later.
      impl_->orders.insert_or_assign(watch::key(text), order);
    }
    const auto& handle = seen->handle->torrent;
    // In order, ends first: sequential pieces with the first and last ones before them.
    if (order == 0 || order == 1) {
      handle.set_flags(lt::torrent_flags::sequential_download);
    } else {
      handle.unset_flags(lt::torrent_flags::sequential_download);
    }
    if (order == 1) {
      // Before the metadata is known there are no pieces to put first, and only the sequential
      // flag is set.
      if (const auto info = handle.torrent_file(); info && info->num_pieces() > 0) {
        handle.piece_priority(lt::piece_index_t(0), lt::top_priority);
        handle.piece_priority(info->last_piece(), lt::top_priority);
      }
    }
    return {};
  });
}

std::optional<Limits> Torrents::torrent_limits(std::string_view text) const {
  const auto none = [] { return std::optional<Limits>(); };
  return engine_call_or(*impl_, none, [&]() -> std::optional<Limits> {
    const auto seen = impl_->watch->get(text);
    if (!seen || !seen->handle) return std::nullopt;
    const auto of = [](int value) -> std::optional<std::uint64_t> {
      // libtorrent gives zero or a negative number for "no limit"; both become an empty value,
      // while 500 stays 500. The pair holds download first, then upload.
      if (value <= 0) return std::nullopt;
      return static_cast<std::uint64_t>(value);
    };
    return std::pair{of(seen->handle->torrent.download_limit()),
                     of(seen->handle->torrent.upload_limit())};
  });
}

std::expected<void, TorrentError> Torrents::set_torrent_limits(
    std::string_view text, std::optional<std::uint64_t> download,
    std::optional<std::uint64_t> upload) {
  return engine_call(*impl_, [&]() -> std::expected<void, TorrentError> {
    const auto seen = impl_->watch->get(text);
    if (!seen || !seen->handle) return std::unexpected(TorrentError(TorrentError::Unknown{}));
    const auto& handle = seen->handle->torrent;
    const int down = engine_limit(download);
    const int up = engine_limit(upload);
    // No limit may read as -1 or as 0. Raising it to 0 makes both equal to an engine_limit of 0,
    // so nothing is written when nothing changes.
    if (std::max(handle.download_limit(), 0) != down) handle.set_download_limit(down);
    if (std::max(handle.upload_limit(), 0) != up) handle.set_upload_limit(up);
    return {};
  });
}

void Torrents::set_download_limit(std::optional<std::uint64_t> limit) {
  engine_call_or(
      *impl_, [] {},
      [&] { set_session_limit(*impl_->session, lt::settings_pack::download_rate_limit, limit); });
}

std::optional<std::uint64_t> Torrents::download_limit() const {
  const auto none = [] { return std::optional<std::uint64_t>(); };
  return engine_call_or(*impl_, none, [&]() -> std::optional<std::uint64_t> {
    const int value =
        impl_->session->get_settings().get_int(lt::settings_pack::download_rate_limit);
    if (value <= 0) return std::nullopt;
    return static_cast<std::uint64_t>(value);
  });
}

void Torrents::set_upload_limit(std::optional<std::uint64_t> limit) {
  engine_call_or(
      *impl_, [] {},
      [&] { set_session_limit(*impl_->session, lt::settings_pack::upload_rate_limit, limit); });
}

// Text that is no valid reference and an engine that cannot answer both count as "no", so false
// does not prove the torrent is absent.
bool Torrents::has(std::string_view text) const {
  return engine_call_or(
      *impl_, [] { return false; },
      [&] {
        auto ref = id(text);
        return ref && find(*impl_->session, *ref).is_valid();
      });
}

std::vector<std::string> Torrents::hashes() const {
  const auto none = [] { return std::vector<std::string>(); };
  return engine_call_or(*impl_, none, [&] {
    std::vector<std::string> out;
    for (const auto& handle : impl_->session->get_torrents())
      out.push_back(id_of(handle.info_hashes()));
    return out;
  });
}

// Answers from the snapshot without asking the engine, so the figures are as old as the last pass
// or refresh; stats asks the engine itself.
std::optional<Stats> Torrents::seen(std::string_view text) const {
  const auto entry = impl_->watch->get(text);
  if (!entry) return std::nullopt;
  return entry->stats;
}

Swarm Torrents::seen_swarm(std::string_view text) const {
  // Asked for first, since read_all gathers peers, trackers and pieces only for the torrents it is
  // told to detail. Until an entry has them the answer is an empty swarm.
  impl_->watch->want(text);
  const auto entry = impl_->watch->get(text);
  if (!entry || !entry->swarm) return {};
  return *entry->swarm;
}

std::expected<Stats, TorrentError> Torrents::stats(std::string_view text) const {
  return engine_call(*impl_, [&]() -> std::expected<Stats, TorrentError> {
    auto ref = id(text);
    if (!ref) return std::unexpected(ref.error());
    auto handle = find(*impl_->session, *ref);
    if (!handle.is_valid()) return std::unexpected(TorrentError(TorrentError::Unknown{}));
    // query_torrent_file is needed: engine_status takes the file sizes from the metadata that this
    // flag fills in.
    const auto status = handle.status(lt::torrent_handle::query_torrent_file);
    return stats_from(engine_status(handle, status), id_of(handle.info_hashes()), impl_->samples);
  });
}

// Reads one torrent again and swaps its snapshot entry. Bad text leaves the handle invalid, so it
// ends like an unknown torrent, with the entry dropped.
void Torrents::refresh(std::string_view text) {
  // A torrent the engine cannot answer for leaves the snapshot.
  const auto drop = [&] { impl_->watch->put(text, nullptr); };
  engine_call_or(*impl_, drop, [&] {
    auto ref = id(text);
    lt::torrent_handle handle;
    if (ref) handle = find(*impl_->session, *ref);
    if (!handle.is_valid()) {
      impl_->watch->put(text, nullptr);
      return;
    }
    // The key comes from the engine, so a refresh by list index still lands on the entry filed
    // under the torrent's id.
    const auto key = id_of(handle.info_hashes());
    impl_->watch->put(key, read_one(handle, key, impl_->samples));
  });
}

}  // namespace jvr_torrent
