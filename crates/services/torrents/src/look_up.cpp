/*
 * Looks up a torrent's listing in the background and leaves the answer in a slot shared with the
 * caller. look_up sorts typed text into a magnet link, a web address or a file path before it
 * spawns a task. The task fetches or reads the .torrent where there is no magnet, then asks the
 * host's session for the listing. look_up_source starts from a source that is already known and
 * goes straight to the session. On either way a sentence takes the listing's place on failure, and
 * the slot's lock lets the task fill it while another thread polls it with take.
 */
#include "skerrydownloadmanager/torrents/look_up.hpp"

#include <asio/post.hpp>

#include "jvr_crash/logs/fault.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "kiln_tasks/spawn.hpp"
#include "kiln_text/ascii.hpp"
#include "skerrydownloadmanager/errors/errors.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/settings/network.hpp"
#include "skerrydownloadmanager/torrents/fetch.hpp"

namespace skerrydownloadmanager::torrents {

namespace {

// A look-up that throws answers with this sentence, so that its slot is never left empty.
std::function<void(const kiln_tasks::Fault&)> answer_fault(std::shared_ptr<LookupSlot> slot,
                                                           std::function<void()> repaint) {
  // The handler holds its own share of the slot, so it can still answer when the task's share is
  // gone.
  return [slot = std::move(slot), repaint = std::move(repaint)](const kiln_tasks::Fault& fault) {
    jvr_crash::logs::log_fault(fault);
    slot->fill(
        std::unexpected(std::string(i18n::t("Skerry Download Manager hit an internal error"))));
    // look_up_source passes an empty function here, and calling that would throw.
    if (repaint) repaint();
  };
}

std::string not_a_torrent() {
  return errors::torrent(jvr_torrent::TorrentError(jvr_torrent::TorrentError::NotATorrent{}));
}

// What the task looks up, chosen on the window's thread.
struct Wanted {
  // look_up_task tries magnet, then fetch, then path. The path is filled in for every input, so it
  // counts only when the other two are empty.
  std::optional<jvr_torrent::Source> magnet;
  std::optional<Prepared> fetch;
  std::string path;
};

// The .torrent read from disk, or the sentence.
std::expected<jvr_torrent::Source, std::string> from_path(const std::string& path) {
  auto bytes = jvr_torrent::read_file(path);
  if (bytes) return jvr_torrent::Source(jvr_torrent::Source::File{std::move(*bytes)});
  // Only this error says that the file is no torrent. Other read errors get the general hint,
  // because text that is neither a magnet link nor a web address ends up here as a path too.
  if (bytes.error().is(std::errc::invalid_argument)) return std::unexpected(not_a_torrent());
  return std::unexpected(std::string(i18n::t("Enter a magnet link or choose a .torrent file")));
}

// The listing of the source through the session, on the blocking pool. A listing cut short by
// its session stopping (a route or settings change restarts it) goes on in the next session,
// however often that happens, within the one time limit of the look-up.
asio::awaitable<LookupResult> listing(Host host, Keep keep, jvr_torrent::Source source,
                                      std::shared_ptr<jvr_torrent::Lookup> lookup) {
  using Clock = std::chrono::steady_clock;
  // Set once, outside the loop, so that restarts share one limit: were it 60 s, a session that
  // stops after 45 s would leave 15 s for the next.
  const auto deadline = Clock::now() + kLookupLimit;
  while (true) {
    // Asked for on each pass, since the session of the pass before may be the one that stopped. A
    // failure to get one ends the look-up without another try.
    auto starting = host.session(keep);
    auto session = co_await std::move(starting);
    if (!session) co_return LookupResult(std::unexpected(session.error()));
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // The source is copied and not moved, because another pass may need it again.
    auto list = [session = *session, source, lookup, left] {
      // Waiting for the session can use up the time, so that left is, say, -200 ms; the worker
      // then gets 0.
      return session->metadata(source, std::max(left, std::chrono::milliseconds(0)), lookup);
    };
    auto listed = jvr_engine::rt::blocking(std::move(list));
    auto meta = co_await std::move(listed);
    if (meta) co_return LookupResult(std::move(*meta));
    const bool cut_short = meta.error() == jvr_torrent::stopped_error();
    // The lookup comes from the caller in look_up_source and may be null, hence the check before
    // its flag is read.
    const bool given_up = lookup && lookup->given_up;
    // Another pass needs all three: a stopped session, a caller still waiting and time left.
    // Giving up keeps the session's own error, even past the deadline.
    if (!cut_short || given_up || Clock::now() >= deadline) {
      // Out of time in the middle of a restart is the look-up's own time-out.
      const auto error =
          cut_short && !given_up
              ? jvr_torrent::TorrentError(jvr_torrent::TorrentError::MetadataTimeout{})
              : meta.error();
      co_return LookupResult(std::unexpected(errors::torrent(error)));
    }
  }
}

asio::awaitable<void> look_up_task(Host host, Keep keep, Wanted wanted,
                                   std::shared_ptr<LookupSlot> slot,
                                   std::shared_ptr<jvr_torrent::Lookup> lookup,
                                   std::function<void()> repaint) {
  // A placeholder that each of the three branches below overwrites.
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
    // Disk reads go to the blocking pool, so they don't hold up the executor that runs this
    // coroutine.
    auto read = [path = wanted.path] { return from_path(path); };
    auto reading = jvr_engine::rt::blocking(std::move(read));
    source = co_await std::move(reading);
  }
  if (!source) {
    // The slot is filled before the repaint, so that the window finds the answer when it draws.
    slot->fill(std::unexpected(source.error()));
    if (repaint) repaint();
    co_return;
  }
  auto listed = listing(std::move(host), std::move(keep), std::move(*source), lookup);
  slot->fill(co_await std::move(listed));
  if (repaint) repaint();
}

// Has no repaint: the caller learns of the answer by polling the slot.
asio::awaitable<void> source_task(Host host, Keep keep, jvr_torrent::Source source,
                                  std::shared_ptr<LookupSlot> slot,
                                  std::shared_ptr<jvr_torrent::Lookup> lookup) {
  auto listed = listing(std::move(host), std::move(keep), std::move(source), std::move(lookup));
  slot->fill(co_await std::move(listed));
}

}  // namespace

// Hands an answer out once, as the exchange leaves the slot empty. An empty return means not
// answered yet or already taken.
std::optional<LookupResult> LookupSlot::take() {
  std::lock_guard guard(lock_);
  return std::exchange(result_, std::nullopt);
}

void LookupSlot::fill(LookupResult result) {
  std::lock_guard guard(lock_);
  result_ = std::move(result);
}

LookUp look_up(const asio::any_io_executor& runtime, std::string_view source,
               const std::optional<Prepared>& request, const Host& host, Keep known_hashes,
               std::function<void()> repaint) {
  // This is a view into the caller's text, so whatever the task needs later is copied into Wanted.
  const auto trimmed = kiln_text::trim_ascii(source);
  Wanted wanted;
  wanted.magnet = jvr_torrent::Source::magnet(trimmed);
  auto path = trimmed;
  // Paths are often pasted in quotes: "/tmp/a b.torrent" loses both. Text made of quotes alone
  // becomes an empty path.
  while (!path.empty() && path.front() == '"')
    path.remove_prefix(1);
  while (!path.empty() && path.back() == '"')
    path.remove_suffix(1);
  wanted.path = std::string(path);
  if (auto address = jvr_engine::url::Url::parse(trimmed);
      address && (address->scheme() == "http" || address->scheme() == "https")) {
    // The caller's prepared request, with its headers, is used only for the very address it was
    // made for. Another address gets the program's own network settings and nothing from that
    // request.
    if (request && request->url.str() == address->str()) {
      wanted.fetch = *request;
    } else {
      wanted.fetch = Prepared{*address, settings::own_net(), {}};
    }
  }
  LookUp out;
  out.from_magnet = wanted.magnet.has_value();
  out.slot = std::make_shared<LookupSlot>();
  // Shared with the task: setting given_up on it keeps listing from going on in another session.
  out.lookup = std::make_shared<jvr_torrent::Lookup>();
  out.started = std::chrono::steady_clock::now();
  // Copies repaint before the task's arguments move it away; built afterwards, the handler could
  // be left with nothing to call.
  auto failed = answer_fault(out.slot, repaint);
  kiln_tasks::spawn(runtime, "torrent look-up",
                    look_up_task(host, std::move(known_hashes), std::move(wanted), out.slot,
                                 out.lookup, std::move(repaint)),
                    std::move(failed));
  return out;
}

std::shared_ptr<LookupSlot> look_up_source(const asio::any_io_executor& runtime,
                                           jvr_torrent::Source source, const Host& host,
                                           Keep known_hashes,
                                           std::shared_ptr<jvr_torrent::Lookup> lookup) {
  auto slot = std::make_shared<LookupSlot>();
  kiln_tasks::spawn(
      runtime, "torrent look-up",
      source_task(host, std::move(known_hashes), std::move(source), slot, std::move(lookup)),
      answer_fault(slot, {}));
  return slot;
}

}  // namespace skerrydownloadmanager::torrents
