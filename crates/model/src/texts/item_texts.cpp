// The status cell, phase texts and naming queries of a list row.
#include <algorithm>
#include <cctype>
#include <system_error>

#include "jvr_engine/state/resume_state.hpp"
#include "kiln_i18n/fill.hpp"
#include "kiln_text/ascii.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/i18n/numbers.hpp"
#include "skerrydownloadmanager/model/job.hpp"
#include "skerrydownloadmanager/model/texts.hpp"

namespace skerrydownloadmanager::model {
namespace {

using jvr_engine::download::RunState;
using jvr_engine::download::ServiceProgress;
using jvr_engine::download::Snapshot;

std::string t(std::string_view source) {
  return std::string(i18n::t(source));
}

// A null snapshot is in no state, so callers that get true may dereference it.
bool in_state(const std::shared_ptr<const Snapshot>& s, std::initializer_list<RunState> states) {
  return s && std::find(states.begin(), states.end(), s->state) != states.end();
}

}  // namespace

std::string checking(std::string_view percent) {
  return kiln_i18n::fill(i18n::t("Checking {percent}"), {{"percent", std::string(percent)}});
}

// True once nothing is left to fetch: either the run has moved on to a later step, or it still
// counts as downloading but has its full, known, non-zero size and no connection at work.
// time_left uses it to stop showing an estimate.
bool every_byte_in(const Snapshot& s) {
  if (s.state == RunState::Verifying || s.state == RunState::Merging ||
      s.state == RunState::Finishing) {
    return true;
  }
  if (s.state != RunState::Downloading || !s.size || *s.size < 1 || s.downloaded < *s.size) {
    return false;
  }
  // The byte count alone does not decide: one row still connecting or receiving makes the answer
  // false. With no rows at all the answer is true.
  const auto rows = jvr_engine::download::shown_conns(s);
  return std::none_of(rows.begin(), rows.end(), [](const auto& c) {
    return c.status.template is<jvr_engine::download::ConnStatus::Connecting>() ||
           c.status.template is<jvr_engine::download::ConnStatus::Receiving>();
  });
}

// A live remote job is asked directly through its work; any other live item answers from its last
// snapshot. An item that is not live has no such text.
std::optional<std::string> Item::at_service() const {
  if (!live) return std::nullopt;
  std::optional<ServiceProgress> progress;
  if (live->job.get_if<Job::Remote>() != nullptr) {
    if (Work* work = live->job.work()) progress = work->at_service();
    // Phase 2: the service has handed the files over; nothing to show there.
    if (progress && progress->phase == 2) progress.reset();
  } else if (last_snapshot) {
    progress = last_snapshot->service;
  }
  if (!progress) return std::nullopt;
  // Only phase 1 shows a percentage; the other phases that get here show "..." in its place.
  const std::string percent =
      progress->phase == 1 ? i18n::percent(static_cast<double>(progress->fraction), 2) : "...";
  return kiln_i18n::fill(i18n::t("{percent} at {service}"),
                         {{"percent", percent}, {"service", progress->service}});
}

// An item that is not live answers from torrent_check, a pair of checked and total; a live one
// answers from a snapshot in the Verifying state. An unknown or zero total counts as 0, which
// avoids a division by zero, and the share is capped at 1.
std::optional<std::string> Item::torrent_checking() const {
  if (!torrent) return std::nullopt;
  double fraction = 0;
  if (!live) {
    if (!torrent_check) return std::nullopt;
    const auto [checked, total] = *torrent_check;
    fraction = total == 0 ? 0 : static_cast<double>(checked) / static_cast<double>(total);
  } else {
    if (!in_state(last_snapshot, {RunState::Verifying})) return std::nullopt;
    const auto& s = *last_snapshot;
    fraction = !s.size || *s.size == 0
                   ? 0
                   : static_cast<double>(s.downloaded) / static_cast<double>(*s.size);
  }
  return checking(i18n::percent(std::min(fraction, 1.0), 0));
}

// The short form is for the status cell, the long one stands alone. Without a known fraction the
// short form keeps its template and puts "..." where the percentage goes, while the long form uses
// a sentence with no number.
std::optional<std::string> Item::finishing(bool short_form) const {
  if (!in_state(last_snapshot, {RunState::Verifying, RunState::Merging})) return std::nullopt;
  const bool merging = last_snapshot->state == RunState::Merging;
  if (const auto f = last_snapshot->fraction) {
    const std::string percent = i18n::percent(std::clamp(*f, 0.0, 1.0), 0);
    const std::string_view templ =
        short_form ? (merging ? "Merging {percent}" : "Checking {percent}")
                   : (merging ? "Merging... ({percent})" : "Verifying... ({percent})");
    return kiln_i18n::fill(i18n::t(templ), {{"percent", percent}});
  }
  if (short_form) {
    return kiln_i18n::fill(i18n::t(merging ? "Merging {percent}" : "Checking {percent}"),
                           {{"percent", "..."}});
  }
  return t(merging ? "Merging..." : "Verifying...");
}

// No value means that the size is unknown or zero, so no share can be worked out. More bytes than
// the size still give 1.0 at most.
std::optional<double> Item::fraction() const {
  if (!size || *size == 0) return std::nullopt;
  double f = std::min(static_cast<double>(downloaded) / static_cast<double>(*size), 1.0);
  // An unfinished video never shows a full 100 percent: joining it may still fail.
  if (video && status != Status::Complete) f = std::min(f, 0.999);
  return f;
}

// The order decides which text wins. Service, torrent check and joining come before the stored
// status, since they tell more than it does. An item queued with no bytes says "Waiting" here,
// before the percentage could show it as zero.
std::string Item::status_text() const {
  if (auto text = at_service()) return *text;
  if (auto text = torrent_checking()) return *text;
  if (auto text = finishing(true)) return *text;
  if (status == Status::Complete) return t("Complete");
  if (status == Status::Error) return t("Error");
  if (status == Status::Queued && downloaded == 0) return t("Waiting");
  // With a known size, queued items that have bytes, downloading items and stopped ones all end
  // here: a stopped item with 512 of 1024 bytes shows the share 0.5, not "Stopped". The switch
  // below serves mainly items whose size is unknown or zero.
  if (const auto f = fraction()) return i18n::percent(*f, 2);
  switch (status) {
    case Status::Queued:
      return t("Waiting");
    case Status::Downloading:
      return downloaded == 0 ? std::string() : size_list(downloaded);
    case Status::Stopped:
      return t("Stopped");
    default:
      return {};
  }
}

std::string Item::time_left() const {
  // The negated comparison also turns away a speed that is NaN, and the limit of 1.0 keeps the
  // division below from giving huge times.
  if (status != Status::Downloading || !size || !live || !(live->speed > 1.0)) return {};
  if (!torrent && last_snapshot && every_byte_in(*last_snapshot)) return {};
  // The sizes are unsigned, so subtracting when downloaded exceeds the size would wrap to a huge
  // number; that case counts as nothing left.
  const double left = *size > downloaded ? static_cast<double>(*size - downloaded) : 0.0;
  return time(left / live->speed);
}

// For a video or a gallery the item's own address is the page. Otherwise the first non-empty one
// of page, the request's referer and the item's referer is taken, in that order.
std::optional<std::string> Item::web_page() const {
  if (video || gallery) return url.str();
  for (const auto* candidate : {&page, &request->referer, &referer}) {
    if (*candidate && !(*candidate)->empty()) return **candidate;
  }
  return std::nullopt;
}

// A video's url is its page, so the file's address comes from the live snapshot, then from the
// stored file_url, and from url only when neither is there.
jvr_engine::url::Url Item::file_address() const {
  if (!video) return url;
  if (live && last_snapshot) return last_snapshot->url;
  return file_url->value_or(url);
}

// A resume state beside the destination counts only if it was made for this same address; one left
// by another download to that path does not.
bool Item::owns_resume_state() const {
  const auto state = jvr_engine::state::ResumeState::load(jvr_engine::state::state_path(dest));
  return state && state->url.str() == url.str();
}

bool Item::holds_place() const {
  if (live) return true;
  // A complete item holds its place only while its file can be found. The check follows symbolic
  // links, so a link whose target is gone does not count, and neither does a path that gives an
  // error.
  if (status == Status::Complete) {
    std::error_code ec;
    const auto st = std::filesystem::status(dest, ec);
    return !ec && std::filesystem::exists(st);
  }
  return downloaded > 0 || owns_resume_state();
}

// Only the fields set here are carried over from this item; the live job, the last snapshot and
// the size are not among them. A field that users of the copy come to need must be added here.
Item Item::place_copy() const {
  Item copy = Item::make(id, url, dest, category);
  copy.file_name = file_name;
  copy.status = status;
  copy.downloaded = downloaded;
  copy.video = video;
  copy.torrent = torrent;
  copy.gallery = gallery;
  copy.remote = remote;
  copy.preexisting_folder = preexisting_folder;
  copy.written_files = written_files;
  return copy;
}

bool finished_file_gone(Status status, const std::filesystem::path& path) {
  if (status != Status::Complete) return false;
  std::error_code ec;
  // Both checks are needed: the first finds a link even if its target is missing, the second looks
  // at what the path leads to. Either one is enough to say that the file is not gone.
  if (std::filesystem::exists(std::filesystem::symlink_status(path, ec)) ||
      std::filesystem::exists(std::filesystem::status(path, ec))) {
    return false;
  }
  const auto parent = path.parent_path();
  // The file counts as gone only if its folder is still there. When the folder is missing too, as
  // with a drive that is not mounted, the answer is false.
  return !parent.empty() && std::filesystem::is_directory(parent, ec);
}

std::expected<jvr_engine::url::Url, jvr_engine::url::UrlError> parse_address(
    std::string_view text) {
  const std::string_view s = kiln_text::trim_ascii(text);
  auto parsed = jvr_engine::url::Url::parse(s);
  if (parsed) return parsed;
  // "No scheme": no letter-led run of scheme characters before a colon.
  bool has_scheme = false;
  if (!s.empty() && std::isalpha(static_cast<unsigned char>(s[0]))) {
    for (const char c : s) {
      if (c == ':') {
        has_scheme = true;
        break;
      }
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') break;
    }
  }
  const bool blank = s.find_first_of(" \t\r\n\v\f") != std::string_view::npos;
  const std::string_view host_part = s.substr(0, s.find('/'));
  if (has_scheme || blank || host_part.find('.') == std::string_view::npos) return parsed;
  return jvr_engine::url::Url::parse("https://" + std::string(s));
}

}  // namespace skerrydownloadmanager::model
