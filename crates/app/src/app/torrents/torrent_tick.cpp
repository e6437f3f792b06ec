// The controller's torrent work of every pass: the session's options and upload cap, the ends
// of user actions, the live numbers and counters of the rows, the share limits, the blocklist
// and the stop of an idle session. Never waits for the engine.
#include <algorithm>
#include <cmath>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/post.hpp>

#include "app/core/app_log.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_torrent/blocklist_refresh.hpp"
#include "jvr_torrent/torrents.hpp"
#include "kiln_i18n/fill.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/i18n/numbers.hpp"
#include "skerrydownloadmanager/model/job.hpp"
#include "skerrydownloadmanager/model/texts.hpp"
#include "skerrydownloadmanager/settings/network.hpp"
#include "skerrydownloadmanager/torrentdlg/dialog.hpp"
#include "skerrydownloadmanager/torrents/files.hpp"
#include "skerrydownloadmanager/torrents/host.hpp"

namespace skerrydownloadmanager::app {
namespace {

using namespace std::chrono_literals;

constexpr auto kIdleStop = 60s;
// Counters change on nearly every pass of a sharing torrent, so they mark the list for saving at
// most once in this time.
constexpr auto kCountsSaved = 10s;

struct ShareLimits {
  std::optional<double> ratio;
  std::optional<std::uint64_t> seconds;
};

ShareLimits sharing_limits(const settings::Settings& s) {
  ShareLimits out;
  // The setting is in hundredths: 150 becomes a ratio of 1.5, and 0 is raised to 1, which gives
  // 0.01.
  if (s.torrent_stop_ratio_on) out.ratio = std::max<std::uint32_t>(s.torrent_stop_ratio, 1) / 100.0;
  if (s.torrent_stop_minutes_on) {
    // Minutes are widened to 64 bits before the multiplication, so a large setting cannot wrap. A
    // setting of 0 counts as one minute, 60 seconds.
    out.seconds = std::uint64_t{std::max<std::uint32_t>(s.torrent_stop_minutes, 1)} * 60;
  }
  return out;
}

double torrent_share_ratio(std::uint64_t uploaded, std::uint64_t have) {
  // With nothing downloaded there is nothing to divide by, so the ratio is 0.
  if (have == 0) return 0;
  return static_cast<double>(uploaded) / static_cast<double>(have);
}

enum class Reached : std::uint8_t { Ratio, Time };

// The ratio is tested first and wins when both limits are reached. With a ratio limit of 1.5, 300
// sent for 200 held gives 1.5 and counts as reached. A limit that is off is empty and never
// matches, and no ratio is reached while nothing is held.
std::optional<Reached> limit_reached(const ShareLimits& limits, std::uint64_t uploaded,
                                     std::uint64_t have, std::uint64_t seeded_secs) {
  if (limits.ratio && have > 0 && torrent_share_ratio(uploaded, have) >= *limits.ratio) {
    return Reached::Ratio;
  }
  if (limits.seconds && seeded_secs >= *limits.seconds) return Reached::Time;
  return std::nullopt;
}

// Session calls go to the blocking pool so that the tick does not wait for them. The task holds
// its own copy of the session handle and of the hash, and the result is dropped, so callers learn
// the outcome only from what the session reports on a later pass.
void on_pool(const torrents::Session& session, std::string hash, bool remove) {
  asio::post(jvr_engine::rt::blocking_pool(), [session, hash = std::move(hash), remove] {
    if (remove) {
      (void)session->remove(hash, false);
    } else {
      (void)session->pause(hash);
    }
  });
}

// Turns the end of a user action into the text for the row's notes, already translated. It sets
// check when torrent_accounts must watch for the end of a piece check, and noted_check when that
// end gets a note of its own. A failed action leaves both false.
std::string note_of(const torrents::Outcome& outcome, bool& check, bool& noted_check) {
  // Reads the error of the result, so it may be called only after the result was found to hold no
  // value.
  const auto fail = [&](std::string_view text) {
    return kiln_i18n::fill(i18n::t(text), {{"error", outcome.result.error()}});
  };
  if (std::holds_alternative<torrents::Act::Recheck>(outcome.act.what)) {
    if (!outcome.result) return fail("Recheck failed: {error}");
    check = noted_check = true;
    return std::string(i18n::t("Checking every piece again"));
  }
  if (std::holds_alternative<torrents::Act::Reannounce>(outcome.act.what)) {
    if (!outcome.result) return fail("Reannounce failed: {error}");
    return std::string(i18n::t("Asked the trackers for peers again"));
  }
  if (std::holds_alternative<torrents::Act::AddTrackers>(outcome.act.what)) {
    if (!outcome.result) return fail("The trackers could not be added: {error}");
    const auto* added = std::get_if<torrents::Done::TrackersAdded>(&outcome.result->what);
    const std::size_t n = added ? added->count : 0;
    if (n == 0) return std::string(i18n::t("No tracker added: it has them already"));
    return i18n::tn(n, "{n} tracker added", "{n} trackers added");
  }
  // What is left is the choice of files. Its success is silent: the empty text makes
  // torrent_outcomes add no note, and only check is set, so the row is brought up to date without
  // a "Checked" note.
  if (!outcome.result) return fail("The files could not be chosen: {error}");
  check = true;
  return {};
}

}  // namespace

// Collects the hashes handed on as the keep set when a torrent is started or acted on. A row that
// is not complete is in it whatever its status, stopped ones included. A complete row is in it
// only while sharing is on and neither limit is reached.
torrents::Keep App::session_hashes() const {
  const ShareLimits limits = sharing_limits(list.settings);
  torrents::Keep out;
  for (const model::Item& row : list.items) {
    if (!row.torrent) continue;
    const bool complete = row.status == model::Status::Complete;
    if (!complete ||
        (list.settings.torrent_keep_sharing &&
         !limit_reached(limits, row.torrent->uploaded, row.downloaded, row.torrent->seeded_secs))) {
      out.insert(row.torrent->hash);
    }
  }
  return out;
}

// Unlike session_hashes, this does not look at the keep-sharing setting: it lists every complete
// torrent whose share limits still leave room.
std::vector<std::string> App::complete_torrents() const {
  const ShareLimits limits = sharing_limits(list.settings);
  std::vector<std::string> out;
  for (const model::Item& row : list.items) {
    if (!row.torrent || row.status != model::Status::Complete) continue;
    if (limit_reached(limits, row.torrent->uploaded, row.downloaded, row.torrent->seeded_secs)) {
      continue;
    }
    out.push_back(row.torrent->hash);
  }
  return out;
}

std::set<std::string> App::torrent_hashes(std::span<const model::Item> rows) {
  std::set<std::string> out;
  for (const model::Item& row : rows)
    if (row.torrent) out.insert(row.torrent->hash);
  return out;
}

void App::torrent_tick() {
  torrent_session_tick();
  // Feeds are read whether or not a session runs.
  rss_tick();
}

void App::torrent_session_tick() {
  if (!work.torrents) return;
  const torrents::Host& host = *work.torrents;
  host.set_config(list.settings.torrent_config(torrents::state_dir()));
  host.set_upload(list.settings.torrent_upload_limit());
  // The outcomes come before the accounts: a check they enter in torrent_checks can then be looked
  // at by torrent_accounts in the same pass.
  torrent_outcomes();
  torrent_accounts();

  if (links.runtime && work.blocklist_busy) {
    jvr_torrent::blocklist::refresh_blocklist(
        torrents::state_dir(), list.settings.torrent_blocklist, work.blocklist_busy,
        links.runtime->executor(), settings::own_net(), std::chrono::system_clock::now());
  }

  // A look-up that an add waits for holds the session too: stopped as idle, it would start it
  // again at once, and be stopped again.
  const bool busy =
      !work.torrent_checks.empty() || windows.torrent_dialog.has_value() ||
      !work.remote_lookups.empty() || std::ranges::any_of(live_rows(), [&](std::size_t at) {
        const model::Item& row = list.items[at];
        if (row.torrent_check) return true;
        if (!row.torrent) return false;
        // With sharing on, a complete row holds the session by itself. Otherwise a row holds it
        // only through a running user action or a live job.
        return (list.settings.torrent_keep_sharing && row.status == model::Status::Complete) ||
               host.busy(row.torrent->hash) || row.live != nullptr;
      });
  const auto now = Clock::now();
  if (busy) {
    // One busy pass starts the wait anew, so the session must be idle for 60 seconds without a
    // break.
    work.idle_since.reset();
    return;
  }
  if (!work.idle_since) work.idle_since = now;
  // The idle time is not cleared after the call, so while nothing turns busy the host is asked
  // again on each later pass.
  if (now - *work.idle_since >= kIdleStop && links.runtime) {
    host.stop_if_idle(links.runtime->executor(), list.settings.torrent_stop_idle);
  }
}

void App::torrent_outcomes() {
  for (const torrents::Outcome& outcome : work.torrents->take_outcomes()) {
    auto row = std::ranges::find_if(list.items, [&](const model::Item& r) {
      return r.torrent && r.torrent->hash == outcome.id;
    });
    // The row may have been removed while the action ran; its outcome is then dropped.
    if (row == list.items.end()) continue;
    bool check = false;
    bool noted = false;
    const std::string text = note_of(outcome, check, noted);
    // A second outcome for the same torrent overwrites the flag of the first, so the latest one
    // decides whether the end of the check is noted.
    if (check) work.torrent_checks[outcome.id] = noted;
    if (!text.empty()) {
      row->note(text);
      mark_changed(*row);
      links.list_dirty = true;
    }
  }
}

void App::torrent_accounts() {
  const auto now = Clock::now();
  std::uint64_t secs = 0;
  // Only whole seconds are counted, and the mark moves on by just those. After 2.7 seconds, 2 are
  // added and 0.7 stays for the next pass; setting the mark to now would lose the fraction every
  // time. Several passes within one second add nothing.
  if (now > work.accounted_at) {
    secs = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(now - work.accounted_at).count());
    work.accounted_at += std::chrono::seconds(secs);
  }
  const torrents::Session session = work.torrents->get();
  if (!session) {
    // Without a session no check can end, so the waiting entries go on every such pass. The rows'
    // live numbers are cleared only on the first pass after a session was seen, which
    // session_counts_shown remembers.
    work.torrent_checks.clear();
    if (!work.session_counts_shown) return;
    work.session_counts_shown = false;
    for (model::Item& row : list.items) {
      row.torrent_check.reset();
      if (row.torrent) {
        row.torrent->peers = 0;
        row.torrent->upload_rate = 0;
      }
    }
    return;
  }
  work.session_counts_shown = true;
  const ShareLimits limits = sharing_limits(list.settings);
  std::set<std::string> present;
  bool changed = false;
  for (model::Item& row : list.items) {
    if (!row.torrent) continue;
    bool counted = false;
    torrents::TorrentSpec& spec = *row.torrent;
    // Entered before the session is asked, so a torrent that is in the list but not in the session
    // keeps its entry in sent_totals.
    present.insert(spec.hash);
    const auto seen = session->seen(spec.hash);
    if (!seen) {
      row.torrent_check.reset();
      spec.peers = 0;
      spec.upload_rate = 0;
      continue;
    }
    const bool checking = seen->phase == jvr_torrent::Phase::Checking;
    row.torrent_check.reset();
    if (checking)
      row.torrent_check = std::pair(seen->checking.value_or(seen->progress), seen->total);

    // The session's own count since it took the torrent in: one restored from an earlier
    // session would add the torrent's whole history again.
    const auto before = work.sent_totals.find(spec.hash);
    // Adds only what is new. A count that goes from 500 to 800 adds 300. One that falls from 500
    // to 200 has begun again from zero, so all 200 are new; a plain subtraction would wrap round
    // to a huge number.
    const std::uint64_t delta = before != work.sent_totals.end() && before->second <= seen->uploaded
                                    ? seen->uploaded - before->second
                                    : seen->uploaded;
    work.sent_totals[spec.hash] = seen->uploaded;
    if (delta > 0) {
      spec.uploaded += delta;
      counted = true;
    }
    spec.peers = seen->peers;
    spec.upload_rate = seen->up_speed;

    // Sharing time grows only in this phase, so downloading and checking do not use up the time
    // limit.
    if (seen->phase == jvr_torrent::Phase::Finished) {
      if (secs > 0) {
        spec.seeded_secs += secs;
        counted = true;
      }
      // The limits are tested with the counters just raised, so a limit passed in this pass takes
      // effect now and not one pass later.
      if (const auto reached =
              limit_reached(limits, spec.uploaded, seen->progress, spec.seeded_secs)) {
        on_pool(session, spec.hash, true);
        counted = true;
        // The note is saved at once, not with the next counters: none may follow.
        links.list_dirty = true;
        row.note(
            *reached == Reached::Ratio
                ? kiln_i18n::fill(
                      i18n::t("Sharing stopped: the share ratio reached {ratio}"),
                      {{"ratio",
                        i18n::decimal(torrent_share_ratio(spec.uploaded, seen->progress), 2)}})
                : kiln_i18n::fill(i18n::t("Sharing stopped after sharing for {time}"),
                                  {{"time", model::time(static_cast<double>(spec.seeded_secs))}}));
      }
    }
    const bool keep = list.settings.torrent_keep_sharing &&
                      !limit_reached(limits, spec.uploaded, seen->progress, spec.seeded_secs);
    // A row without a live job has its upload limit handed to the session from here on each pass,
    // with no download limit. The values are copied into the task, which must not touch the row
    // from the pool.
    if (!row.live) {
      asio::post(jvr_engine::rt::blocking_pool(),
                 [session, hash = spec.hash, up = spec.upload_limit] {
                   (void)session->set_torrent_limits(hash, std::nullopt, up);
                 });
    }

    const auto check = work.torrent_checks.find(spec.hash);
    // The check counts as over once the session no longer reports checking and the host has no
    // action running for this torrent. Until then the entry stays and is looked at again on the
    // next pass.
    if (!checking && check != work.torrent_checks.end() && !work.torrents->busy(spec.hash)) {
      const bool noted = check->second;
      work.torrent_checks.erase(check);
      if (noted) {
        row.note(kiln_i18n::fill(
            i18n::t("Checked: {have} of {total} there"),
            {{"have", model::size(seen->progress)}, {"total", model::size(seen->total)}}));
      }
      // Size, progress and status are taken from the session only for a row with no live job; a
      // row with one is left as it is here.
      if (!row.live) {
        row.downloaded = seen->progress;
        row.size = seen->total;
        // The size must be above zero, or an empty 0 of 0 would count as complete. A complete row
        // found to hold 700 of 1000 goes to Stopped instead, and the session is told to pause it.
        if (seen->total > 0 && seen->progress >= seen->total) {
          set_status(row, model::Status::Complete);
          // Only a recheck the user asked for takes a finished torrent out of the session here,
          // and only when it is not to go on sharing. After a choice of files it stays in.
          if (noted && !keep) on_pool(session, spec.hash, true);
        } else if (row.status == model::Status::Complete) {
          set_status(row, model::Status::Stopped);
          on_pool(session, spec.hash, false);
        }
      }
      mark_changed(row);
      links.list_dirty = true;
    }
    if (counted) {
      mark_changed(row);
      changed = true;
    }
  }
  // Counts of torrents that have left the list are dropped, so the map does not outgrow the list.
  std::erase_if(work.sent_totals,
                [&](const auto& entry) { return !present.contains(entry.first); });
  // Between two savings the counters are current in the rows but the list is not marked for them.
  // Notes and status changes above mark it at once and do not wait for this.
  if (changed && now - work.counts_saved_at >= kCountsSaved) {
    work.counts_saved_at = now;
    links.list_dirty = true;
  }
}

}  // namespace skerrydownloadmanager::app
