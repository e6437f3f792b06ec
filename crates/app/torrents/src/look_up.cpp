/*
 * Finds out what a torrent holds from a magnet link, a web address, a file path or a source
 * already at hand. The caller's thread only sorts the input and starts a coroutine; that obtains
 * the source, waits for the host's session and hands the listing to the blocking pool. The result,
 * or an error sentence, comes back through a shared, locked slot that the caller empties when it
 * likes.
 */
#include "skerrydownloadmanager/torrents/look_up.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/post.hpp>

#include "jvr_engine/rt/runtime.hpp"
#include "kiln_text/ascii.hpp"
#include "skerrydownloadmanager/errors/errors.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/settings/network.hpp"
#include "skerrydownloadmanager/torrents/fetch.hpp"

namespace skerrydownloadmanager::torrents {

namespace {

std::string not_a_torrent() {
  return errors::torrent(jvr_torrent::TorrentError(jvr_torrent::TorrentError::NotATorrent{}));
}

// What the task looks up, chosen on the window's thread.
struct Wanted {
  // Tried in this order: the magnet, then the fetch, then the path, which is filled in every case
  // and serves when the other two are empty.
  std::optional<jvr_torrent::Source> magnet;
  std::optional<Prepared> fetch;
  std::string path;
};

// The .torrent read from disk, or the sentence.
std::expected<jvr_torrent::Source, std::string> from_path(const std::string& path) {
  auto bytes = jvr_torrent::read_file(path);
  if (bytes) return jvr_torrent::Source(jvr_torrent::Source::File{std::move(*bytes)});
  // An invalid-argument error is reported as a file that is no torrent; any other read error asks
  // for a different input.
  if (bytes.error().is(std::errc::invalid_argument)) return std::unexpected(not_a_torrent());
  return std::unexpected(std::string(i18n::t("Enter a magnet link or choose a .torrent file")));
}

// The listing of the source through the session, on the blocking pool.
void list_in(const std::shared_ptr<LookupSlot>& slot,
             const std::shared_ptr<jvr_torrent::Lookup>& lookup,
             const std::function<void()>& repaint, const jvr_torrent::Source& source,
             const std::expected<Session, std::string>& session) {
  // Every branch fills the slot, since a caller waiting on it has no other sign that the work
  // ended.
  if (!session) {
    slot->fill(std::unexpected(session.error()));
  } else {
    auto meta = (*session)->metadata(source, kLookupLimit, lookup);
    slot->fill(meta ? LookupResult(std::move(*meta))
                    : LookupResult(std::unexpected(errors::torrent(meta.error()))));
  }
  // Called after the slot is filled, so the redraw it asks for can already find the result.
  if (repaint) repaint();
}

// The parameters are taken by value because the coroutine runs on after look_up has returned;
// references to the caller's variables would dangle.
asio::awaitable<void> look_up_task(Host host, Keep keep, Wanted wanted,
                                   std::shared_ptr<LookupSlot> slot,
                                   std::shared_ptr<jvr_torrent::Lookup> lookup,
                                   std::function<void()> repaint) {
  // A placeholder that one of the three branches below always overwrites.
  std::expected<jvr_torrent::Source, std::string> source = std::unexpected(std::string());
  if (wanted.magnet) {
    source = *wanted.magnet;
  } else if (wanted.fetch) {
    auto fetching = fetch_torrent(wanted.fetch->options, wanted.fetch->headers, wanted.fetch->url);
    auto fetched = co_await std::move(fetching);
    if (fetched) {
      source = jvr_torrent::Source(jvr_torrent::Source::File{std::move(*fetched)});
    } else {
      source = std::unexpected(fetched.error());
    }
  } else {
    // The disk read goes to the blocking pool with its own copy of the path, so a slow drive does
    // not hold up the coroutine's thread.
    auto read = [path = wanted.path] { return from_path(path); };
    auto reading = jvr_engine::rt::blocking(std::move(read));
    source = co_await std::move(reading);
  }
  // Without a source the task ends here, before a session is asked for.
  if (!source) {
    slot->fill(std::unexpected(source.error()));
    if (repaint) repaint();
    co_return;
  }
  auto starting = host.session(std::move(keep));
  auto session = co_await std::move(starting);
  // The listing may take up to its time limit, so it runs on the blocking pool. The closure shares
  // ownership of the slot and the lookup, which keeps both alive even if the caller drops them.
  asio::post(jvr_engine::rt::blocking_pool(),
             [slot, lookup, repaint, source = std::move(*source), session = std::move(session)] {
               list_in(slot, lookup, repaint, source, session);
             });
}

asio::awaitable<void> source_task(Host host, Keep keep, jvr_torrent::Source source,
                                  std::shared_ptr<LookupSlot> slot) {
  auto starting = host.session(std::move(keep));
  auto session = co_await std::move(starting);
  // No lookup handle and no repaint are passed: the caller learns of the result by checking the
  // slot.
  asio::post(jvr_engine::rt::blocking_pool(),
             [slot, source = std::move(source), session = std::move(session)] {
               list_in(slot, nullptr, nullptr, source, session);
             });
}

}  // namespace

std::optional<LookupResult> LookupSlot::take() {
  std::lock_guard guard(lock_);
  // Taking empties the slot, so a result is delivered once and later calls get nothing until the
  // next fill.
  return std::exchange(result_, std::nullopt);
}

void LookupSlot::fill(LookupResult result) {
  std::lock_guard guard(lock_);
  result_ = std::move(result);
}

// Classifies the text and returns at once, with the slot still to be filled by the task.
LookUp look_up(const asio::any_io_executor& runtime, std::string_view source,
               const std::optional<Prepared>& request, const Host& host, Keep known_hashes,
               std::function<void()> repaint) {
  const auto trimmed = kiln_text::trim_ascii(source);
  Wanted wanted;
  wanted.magnet = jvr_torrent::Source::magnet(trimmed);
  auto path = trimmed;
  // Strips the quotes around a pasted path: "C:\a.torrent" in double quotes loses them at both
  // ends, however many there are.
  while (!path.empty() && path.front() == '"')
    path.remove_prefix(1);
  while (!path.empty() && path.back() == '"')
    path.remove_suffix(1);
  wanted.path = std::string(path);
  // Other schemes leave the fetch empty, so such text is later tried as a file path.
  if (auto address = jvr_engine::url::Url::parse(trimmed);
      address && (address->scheme() == "http" || address->scheme() == "https")) {
    // The prepared request, with its options and headers, is used only if it was made for this
    // very address; otherwise its headers would go to another one. Both sides are compared in
    // parsed form, not as typed.
    if (request && request->url.str() == address->str()) {
      wanted.fetch = *request;
    } else {
      wanted.fetch = Prepared{*address, settings::own_net(), {}};
    }
  }
  LookUp out;
  // Must be read before the choice is moved into the task below.
  out.from_magnet = wanted.magnet.has_value();
  out.slot = std::make_shared<LookupSlot>();
  out.lookup = std::make_shared<jvr_torrent::Lookup>();
  out.started = std::chrono::steady_clock::now();
  // Nothing waits for the detached task; its outcome is seen only through the slot.
  asio::co_spawn(runtime,
                 look_up_task(host, std::move(known_hashes), std::move(wanted), out.slot,
                              out.lookup, std::move(repaint)),
                 asio::detached);
  return out;
}

// For a source already in hand: skips the sorting and fetching and goes straight to the session.
std::shared_ptr<LookupSlot> look_up_source(const asio::any_io_executor& runtime,
                                           jvr_torrent::Source source, const Host& host,
                                           Keep known_hashes) {
  auto slot = std::make_shared<LookupSlot>();
  asio::co_spawn(runtime, source_task(host, std::move(known_hashes), std::move(source), slot),
                 asio::detached);
  return slot;
}

}  // namespace skerrydownloadmanager::torrents
