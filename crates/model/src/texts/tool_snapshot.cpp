/*
 * Turns the progress reported by a tool into the same Snapshot that the engine's own downloads
 * give, so that both can be shown alike. tool_snapshot maps the state, copies the counters, then
 * takes connections and segments from the fetch or makes up a single row and segment from the
 * totals. For a failed run it gets the error text from merge_failure. Neither function keeps state
 * between calls.
 */
#include <algorithm>
#include <cmath>

#include "kiln_i18n/fill.hpp"
#include "skerrydownloadmanager/errors/errors.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/model/tool_progress.hpp"

namespace skerrydownloadmanager::model {

namespace dl = jvr_engine::download;

// A parts list, even an empty one, marks a failed join and wins over too_long. The names of the
// kept files are listed only when there are some; without either mark the tool's own message is
// used.
std::string merge_failure(const ToolProgress& p) {
  if (p.parts) {
    const std::string error = i18n::ltr(p.message);
    if (p.parts->empty()) {
      return kiln_i18n::fill(
          i18n::t("its picture and sound couldn't be joined into one file ({error})"),
          {{"error", error}});
    }
    std::string files;
    for (const auto& part : *p.parts) {
      if (!files.empty()) files += ", ";
      files += i18n::isolate(part.filename().string());
    }
    return kiln_i18n::fill(
        i18n::t("its picture and sound couldn't be joined into one file ({error}). What was "
                "downloaded stays in the folder for Resume to join again ({files}); deleting the "
                "download with \"Also delete the file from disk\" removes it"),
        {{"error", error}, {"files", files}});
  }
  if (p.too_long) return errors::describe(dl::Error::PathTooLong{*p.too_long});
  return p.message;
}

dl::Snapshot tool_snapshot(const ToolProgress& p, const jvr_engine::url::Url& item_url) {
  dl::Snapshot s;
  switch (p.state) {
    case ToolProgress::State::Running:
      // While running, the mere presence of merge_fraction means joining, even at 0.
      s.state = p.merge_fraction ? dl::RunState::Merging : dl::RunState::Downloading;
      break;
    case ToolProgress::State::Done:
      s.state = dl::RunState::Complete;
      s.path = p.final_path;
      break;
    case ToolProgress::State::Stopped:
      s.state = dl::RunState::Stopped;
      break;
    case ToolProgress::State::Failed:
      s.state = dl::RunState::Failed;
      s.error_text = merge_failure(p);
      break;
  }
  s.size = p.size;
  s.fraction = p.merge_fraction;
  s.downloaded = p.downloaded;
  s.resumable = dl::Resumable::Yes;
  if (p.fetch) {
    s.url = p.fetch->url;
    s.server = p.fetch->server;
    s.conns = p.fetch->conns;
    s.segments = p.fetch->segments;
  } else {
    s.url = item_url;
    // With 300 of 1000 bytes this is {0, 300, 1000}; the cap keeps the filled part inside the
    // segment if the count runs past the size.
    if (p.size) s.segments.push_back({0, std::min(p.downloaded, *p.size), *p.size});
    if (s.state == dl::RunState::Downloading) {
      dl::ConnView row;
      if (p.speed > 0) row.status.value = dl::ConnStatus::Receiving{};
      row.received = p.downloaded;
      row.speed = p.speed > 0 ? static_cast<std::uint64_t>(p.speed) : 0;
      s.conns.push_back(std::move(row));
    }
  }
  // Numbers start at 1 again in each snapshot and follow the order of the lines.
  std::uint64_t number = 0;
  for (const auto& [at, text] : p.lines)
    s.events.push_back(dl::Event{text, ++number, at});
  return s;
}

}  // namespace skerrydownloadmanager::model
