// Each frame a running item copies its job's progress: figures, speed, new log lines and, at
// the end, its status, error and what the job left behind.
#include <algorithm>

#include "kiln_i18n/fill.hpp"
#include "skerrydownloadmanager/errors/errors.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/model/job.hpp"
#include "skerrydownloadmanager/model/texts.hpp"

namespace skerrydownloadmanager::model {
namespace {

using jvr_engine::download::RunState;
using jvr_engine::download::Snapshot;
using Clock = std::chrono::steady_clock;

// Keeps a smoothed speed from the pair since and base. Once a job that is no torrent has all its
// bytes, the speed drops to 0 at once instead of fading. Torrents skip that shortcut and go on
// being measured.
void sample_speed(Live& live, const Snapshot& s, bool torrent, Clock::time_point now) {
  if (!torrent && every_byte_in(s)) {
    live.speed = 0;
    live.since = now;
    live.base = s.downloaded;
    return;
  }
  const std::chrono::duration<double> elapsed = now - live.since;
  // Returns without moving since or base, so the bytes of short frames add up until half a second
  // has passed.
  if (elapsed.count() < 0.5) return;
  // A count that went back gives a gain of 0; the unsigned subtraction would otherwise wrap to a
  // huge number.
  const double gained =
      s.downloaded > live.base ? static_cast<double>(s.downloaded - live.base) : 0;
  const double rate = gained / elapsed.count();
  // The first sample counts in full, later ones for 40 percent. With a speed of 1 MB/s and 1 MB
  // gained in 0.5 s, the rate is 2 and the new speed is 0.6 + 0.8 = 1.4 MB/s.
  live.speed = live.speed == 0 ? rate : 0.6 * live.speed + 0.4 * rate;
  live.since = now;
  live.base = s.downloaded;
}

void copy_events(Item& item, Live& live, const Snapshot& s) {
  for (const auto& event : s.events) {
    // A snapshot can repeat events that were already copied, so the last number is remembered.
    // This relies on the events coming in rising order: a lower number after a higher one is
    // skipped.
    if (event.number <= live.last_event) continue;
    const auto secs =
        std::chrono::duration_cast<std::chrono::seconds>(event.at.time_since_epoch()).count();
    push_log(item.log, secs < 0 ? 0 : secs, event.text);
    live.last_event = event.number;
  }
}

// Takes over the path the job really writes to. The two name flags are cleared even when the path
// is unchanged, since the name is now settled.
void take_path(Item& item, const std::filesystem::path& path) {
  const bool named_from_url = item.name_from_url;
  item.name_from_url = false;
  item.number_at_start = false;
  if (path == item.dest) return;
  item.dest = path;
  item.file_name = path.filename().string();
  // The category follows the new name only if the old name was a guess from the address; otherwise
  // the item keeps the category it has.
  if (named_from_url) item.category = Category::of(item.file_name);
}

// The host the subtitle notice names: without a leading "www.".
std::string site_of(const jvr_engine::url::Url& address) {
  std::string host(address.host_name());
  if (host.starts_with("www.")) host.erase(0, 4);
  return host;
}

// Gives at most one notice per language outcome, tested in the order second try, refusal, other
// reason. An outcome with none of these was fine and adds nothing.
std::vector<std::string> subtitle_notices(const jvr_engine::url::Url& page,
                                          const std::vector<SubtitleOutcome>& outcomes) {
  std::vector<std::string> out;
  if (page.scheme() != "http" && page.scheme() != "https") return out;
  for (const auto& o : outcomes) {
    if (o.second_try) {
      out.push_back(kiln_i18n::fill(
          i18n::t("Subtitles in {language} came on a second try: they're beside the video, not "
                  "in it."),
          {{"language", o.language}}));
    } else if (o.refused) {
      out.push_back(kiln_i18n::fill(
          i18n::t("Subtitles in {language} couldn't be downloaded: {site} refused (too many "
                  "requests)."),
          {{"language", o.language}, {"site", site_of(page)}}));
    } else if (!o.reason.empty()) {
      out.push_back(
          kiln_i18n::fill(i18n::t("Subtitles in {language} couldn't be downloaded: {reason}"),
                          {{"language", o.language}, {"reason", o.reason}}));
    }
  }
  return out;
}

void add_written(Item& item, const std::vector<std::filesystem::path>& files) {
  // The optional is filled even for an empty list, so "no files written" differs from "not
  // recorded". Files from earlier runs stay, and none is listed twice.
  if (!item.written_files) item.written_files.emplace();
  for (const auto& f : files) {
    if (std::find(item.written_files->begin(), item.written_files->end(), f) ==
        item.written_files->end()) {
      item.written_files->push_back(f);
    }
  }
}

// What a job that completed leaves in the item; the notices of the run.
std::vector<std::string> take_leftovers(Item& item, const Job& job) {
  std::vector<std::string> notices;
  const Work* work = job.work();
  if (work == nullptr) return notices;
  const Leftovers left = work->leftovers();
  if (const auto* video = job.get_if<Job::Video>()) {
    notices = subtitle_notices(video->page, left.subtitles);
    item.produced = left.produced;
  } else if (job.get_if<Job::Gallery>() != nullptr) {
    add_written(item, left.written);
  } else if (job.get_if<Job::Remote>() != nullptr) {
    if (left.preexisting_folder) item.preexisting_folder = true;
    add_written(item, left.written);
  }
  // The notices also go into the item's log, while the returned list replaces the item's notices
  // in poll_at.
  for (const auto& n : notices)
    item.note(n);
  return notices;
}

}  // namespace

bool Item::poll() {
  // The list polls every row each frame; only running ones need the time.
  if (!live) return false;
  return poll_at(Clock::now());
}

// Returns true only in the call that sees the job end; until then it updates the figures and
// returns false. The snapshot is taken once, so all figures of a frame belong together.
bool Item::poll_at(Clock::time_point now) {
  if (!live) return false;
  Live& l = *live;
  Snapshot s = l.job.snapshot(url);

  // The transfer id is taken once and then kept; write_remote saves it with the item.
  if (remote && !remote->transfer && l.job.get_if<Job::Remote>() != nullptr) {
    if (const auto id = l.job.work()->transfer_id()) remote->transfer = *id;
  }
  if (s.server) server = whereis::Seen::from(*s.server);
  for (const auto& kept : s.kept_at_service) {
    if (std::ranges::find(debrid_items, kept) == debrid_items.end()) debrid_items.push_back(kept);
  }
  // Just the first address that differs from the item's own is taken; later changes in the same
  // run are ignored.
  if (video && !l.address_taken && !(s.url == url)) {
    l.address_taken = true;
    file_url = s.url;
  }
  downloaded = s.downloaded;
  if (s.size) {
    size = s.size;
  } else if (s.state == RunState::Complete) {
    size = s.downloaded;
  }
  if (s.resumable != jvr_engine::download::Resumable::NotKnown)
    resumable = s.resumable == jvr_engine::download::Resumable::Yes;
  if (s.path) take_path(*this, *s.path);
  sample_speed(l, s, torrent.has_value(), now);
  copy_events(*this, l, s);
  // Each frame publishes a new constant copy, so a holder of the previous pointer keeps its
  // figures unchanged.
  last_snapshot = std::make_shared<const Snapshot>(s);

  switch (s.state) {
    case RunState::Complete:
      status = Status::Complete;
      break;
    case RunState::Failed:
      status = Status::Error;
      break;
    case RunState::Stopped:
      status = Status::Stopped;
      break;
    default:
      return false;
  }
  // Set at each of the three endings, so the error of an earlier run is replaced. A structured
  // error is worded here; otherwise the job's own text is used.
  if (s.error) {
    error = errors::describe(*s.error);
  } else {
    error = s.error_text;
  }
  if (video && l.job.get_if<Job::Video>() != nullptr) {
    video->parts = l.job.work()->leftovers().parts;
  }
  notices.clear();
  if (status == Status::Complete) {
    if (size) downloaded = *size;
    notices = take_leftovers(*this, l.job);
  }
  // Must come after the last use of l and its job, because l refers into live.
  live.reset();
  torrent_check.reset();
  return true;
}

}  // namespace skerrydownloadmanager::model
