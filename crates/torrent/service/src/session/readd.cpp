// Taking a torrent out of the session and putting it back: with new bytes, after a recheck, or
// around a rename of its files. The resume record decides whether the engine checks the pieces.

#include <libtorrent/peer_info.hpp>
#include <libtorrent/torrent_status.hpp>

#include <thread>

#include "files/whole_file.hpp"
#include "jvr_torrent/metainfo.hpp"
#include "metainfo/parsed.hpp"
#include "session/impl.hpp"
#include "session/resume.hpp"

namespace jvr_torrent {

namespace {

// Fifty tries with 100 ms between them: drop_record blocks its caller for about five seconds
// before it gives up.
constexpr int kRecordTries = 50;
constexpr auto kRecordPause = std::chrono::milliseconds(100);

using Bytes = std::vector<std::uint8_t>;

std::optional<Bytes> file_bytes(const std::filesystem::path& path) {
  auto text = files::whole_file(path, files::kTorrentBound);
  if (!text) return std::nullopt;
  return Bytes(text->begin(), text->end());
}

void put_bytes(const std::filesystem::path& path, const Bytes& bytes) {
  files::write_whole(path,
                     std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Removes the record, retrying while something holds it; whether it is gone.
bool drop_record(const std::filesystem::path& record) {
  for (int attempt = 0; attempt < kRecordTries; ++attempt) {
    std::error_code error;
    std::filesystem::remove(record, error);
    // A record that was never there counts as gone, since removing a missing file is no error.
    if (!error && !std::filesystem::exists(record, error)) return true;
    std::this_thread::sleep_for(kRecordPause);
  }
  return false;
}

// The peers the torrent connected to; with those it was given, it need not wait for a tracker
// to find them again.
std::vector<Endpoint> connected(const lt::torrent_handle& handle) {
  std::vector<lt::peer_info> listed;
  try {
    handle.get_peer_info(listed);
  } catch (const std::exception&) {
    return {};
  }
  std::vector<Endpoint> out;
  for (const auto& peer : listed) {
    // Only connections opened from this side: there the port is the one the peer listens on. An
    // incoming peer shows a port that is often of no use for calling it back.
    if (peer.flags & lt::peer_info::local_connection)
      out.push_back({peer.ip.address().to_string(), peer.ip.port()});
  }
  return out;
}

}  // namespace

// Refreshes whatever the outcome. The torrent is out of the session for a while, and new bytes may
// carry another hash, in which case the entry under the old text has to go; add only refreshes the
// new id.
std::expected<std::string, TorrentError> Torrents::readd(std::string_view text,
                                                         std::span<const std::uint8_t> bytes,
                                                         bool recheck) {
  auto result = readd_now(text, bytes, recheck);
  refresh(text);
  return result;
}

// Swaps a torrent for the given bytes and carries over its folder, chosen files, paused flag,
// limits, order and peers. All of that is read before the removal, because the handle answers
// nothing after it. If the new torrent cannot come in, the old one is put back as far as its saved
// files allow, and the caller still gets the error.
std::expected<std::string, TorrentError> Torrents::readd_now(std::string_view text,
                                                             std::span<const std::uint8_t> bytes,
                                                             bool recheck) {
  return engine_call(*impl_, [&]() -> std::expected<std::string, TorrentError> {
    // Checked before anything is touched, so bytes that are refused here leave the running torrent
    // alone.
    if (auto checked = check_bytes(bytes); !checked) return std::unexpected(checked.error());
    auto ref = id(text);
    if (!ref) return std::unexpected(ref.error());
    const auto handle = find(*impl_->session, *ref);
    if (!handle.is_valid()) return std::unexpected(TorrentError(TorrentError::Unknown{}));
    const auto key = id_of(handle.info_hashes());
    lt::torrent_status status;
    try {
      status = handle.status(lt::torrent_handle::query_save_path);
    } catch (const std::exception& error) {
      return std::unexpected(engine(error.what()));
    }
    const auto folder = folder_of(handle, status.save_path);
    // Without metadata there are no files to choose from, and no value means all of them.
    const auto files = handle.torrent_file() ? chosen_of(handle) : std::nullopt;
    const bool paused = static_cast<bool>(status.flags & lt::torrent_flags::paused);
    const auto limits = torrent_limits(key);
    const auto order = impl_->order_of(key);
    // Noted before the list is read back, so that known_of can include the peers connected right
    // now.
    impl_->know(key, connected(handle));
    const auto peers = impl_->known_of(key);
    const auto record = resume::record_path(impl_->session_dir, key);
    // The torrent as it is now, to put back when the new one cannot come in.
    impl_->save_one(handle);
    // Both files are read into memory after the save and before the removal, since the steps below
    // delete or overwrite them on disk.
    const auto old_record = file_bytes(record);
    const auto old_bytes = file_bytes(impl_->session_dir / (key + ".torrent"));

    impl_->session->remove_torrent(handle);
    // Without the old .torrent there is nothing to add. The record has to be on disk before add,
    // which reads it there; limits and order come after, because they look for the torrent in the
    // snapshot that add refreshes.
    const auto put_back = [&] {
      if (!old_bytes) return;
      if (old_record) put_bytes(record, *old_record);
      if (!add(*old_bytes, folder, files, paused, peers)) return;
      if (limits) (void)set_torrent_limits(key, limits->first, limits->second);
      (void)set_order(key, order);
    };
    if (recheck && !drop_record(record)) {
      // A record that stays would make the engine trust the pieces it names.
      put_back();
      return std::unexpected(engine("the torrent's resume record " + record.string() +
                                    " can't be removed, so its pieces can't be checked again"));
    }
    // Without a recheck the record saved a moment ago is written again, so that add finds the
    // finished pieces in it.
    if (!recheck && old_record) put_bytes(record, *old_record);

    auto added = add(bytes, folder, files, paused, peers);
    if (!added) {
      put_back();
      return std::unexpected(added.error());
    }
    // Addressed by the id add returned and not by the old key, as the two differ when the new
    // bytes have another hash.
    if (limits) (void)set_torrent_limits(*added, limits->first, limits->second);
    (void)set_order(*added, order);
    return added;
  });
}

// A torrent that is paused, checking or in error is not announced, and the call still succeeds.
std::expected<void, TorrentError> Torrents::reannounce(std::string_view text) {
  return engine_call(*impl_, [&]() -> std::expected<void, TorrentError> {
    auto ref = id(text);
    if (!ref) return std::unexpected(ref.error());
    const auto handle = find(*impl_->session, *ref);
    if (!handle.is_valid()) return std::unexpected(TorrentError(TorrentError::Unknown{}));
    const auto status = handle.status({});
    if (engine_status(handle, status).state != EngineStatus::State::Live) return {};
    try {
      // The engine's own announce keeps the peers a pause would drop.
      handle.force_reannounce();
      // Peers come from the DHT as well as from trackers, but only a running DHT can be asked.
      if (impl_->session->is_dht_running()) handle.force_dht_announce();
    } catch (const std::exception& error) {
      // The throw may mean the torrent has gone, so the snapshot is brought up to date before the
      // error is returned.
      refresh(text);
      return std::unexpected(engine(error.what()));
    }
    refresh(text);
    return {};
  });
}

// Takes the torrent out, leaves its files on disk and returns what attach needs to bring it back.
// A torrent that is not in the session is a success with an empty value, apart from the error
// cases.
std::expected<std::optional<DetachedTorrent>, TorrentError> Torrents::detach(
    std::string_view text) {
  return engine_call(*impl_, [&]() -> std::expected<std::optional<DetachedTorrent>, TorrentError> {
    auto ref = id(text);
    if (!ref) return std::unexpected(ref.error());
    const auto handle = find(*impl_->session, *ref);
    if (!handle.is_valid()) return std::optional<DetachedTorrent>();
    const auto key = id_of(handle.info_hashes());
    DetachedTorrent out;
    out.only_files = handle.torrent_file() ? chosen_of(handle) : std::nullopt;
    out.paused = static_cast<bool>(handle.flags() & lt::torrent_flags::paused);
    out.limits = torrent_limits(key);
    out.order = impl_->order_of(key);
    // The record names the pieces done now, so the torrent comes back without a check.
    impl_->save_one(handle);
    // Holds the bytes of the whole resume record, not bare piece bits; attach writes them back
    // unchanged.
    out.bitfield = file_bytes(resume::record_path(impl_->session_dir, key));
    try {
      impl_->session->remove_torrent(handle);
    } catch (const std::exception& error) {
      return std::unexpected(engine(error.what()));
    }
    return std::optional<DetachedTorrent>(std::move(out));
  });
}

// Brings a torrent back after detach. What was detached goes before the files argument, which
// counts only when there is nothing detached; then the torrent also starts unpaused. There is no
// engine_call here, since the methods it calls each have their own.
std::expected<void, TorrentError> Torrents::attach(std::string_view text,
                                                   const std::optional<DetachedTorrent>& detached,
                                                   std::span<const std::uint8_t> bytes,
                                                   const std::filesystem::path& folder,
                                                   std::optional<std::vector<int>> files) {
  const auto key = watch::key(text);
  const bool paused = detached && detached->paused;
  if (detached) {
    files = detached->only_files;
    // Has to be written before add, which looks for the record under this key and takes the
    // finished pieces from it.
    if (detached->bitfield)
      put_bytes(resume::record_path(impl_->session_dir, key), *detached->bitfield);
  }
  auto added = add(bytes, folder, std::move(files), paused, {});
  if (!added) return std::unexpected(added.error());
  if (detached) {
    // Only after add has succeeded, as both calls need the torrent in the snapshot.
    if (detached->limits)
      (void)set_torrent_limits(key, detached->limits->first, detached->limits->second);
    (void)set_order(key, detached->order);
  }
  return {};
}

// Only notes the name, with forward slashes on every platform. The running torrent is not renamed
// here: add picks the name up through apply_renames.
void Torrents::remember_rename(std::string_view text, const std::filesystem::path& path) {
  impl_->renames.remember(impl_->session_dir, watch::key(text), path.generic_string());
}

void Torrents::forget_rename(std::string_view text) {
  impl_->renames.remove_renamed_file(impl_->session_dir, watch::key(text));
}

// Empty until the torrent is in the snapshot and its metadata is known.
std::optional<SeenFiles> Torrents::seen_files(std::string_view text) const {
  const auto none = [] { return std::optional<SeenFiles>(); };
  return engine_call_or(*impl_, none, [&]() -> std::optional<SeenFiles> {
    const auto seen = impl_->watch->get(text);
    if (!seen || !seen->handle) return std::nullopt;
    // Read from the watch's copy: the window that asks each frame never waits for the engine.
    const auto& info = seen->handle->info;
    if (!info) return std::nullopt;
    SeenFiles out;
    out.files = entries_of(*info);
    // The list comes from the torrent's metadata, so remembered renames are laid over it by the
    // same key that remember_rename files them under.
    impl_->renames.apply_from_memory(watch::key(text), out.files);
    out.only_files = seen->only_files;
    out.piece_length = static_cast<std::uint32_t>(info->piece_length());
    return out;
  });
}

}  // namespace jvr_torrent
