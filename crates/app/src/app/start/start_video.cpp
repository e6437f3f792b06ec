// Starting a video row: the helper programs, the job's limits and engine hand-over, and the
// job itself.
#include "app/start/start_video.hpp"

#include "jvr_tools/ffmpeg.hpp"
#include "jvr_tools/installed.hpp"
#include "kiln_i18n/fill.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/app/video_work.hpp"
#include "skerrydownloadmanager/errors/errors.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/videodlg/choice.hpp"
#include "skerrydownloadmanager/videodlg/dialog.hpp"

namespace skerrydownloadmanager::app {
namespace {

namespace fs = std::filesystem;

// A kept look-up this old is looked up again.
constexpr auto kKeptFor = std::chrono::seconds(600);

}  // namespace

// Starts the row as a yt-dlp job. A missing yt-dlp ends the start with an error, while a missing
// ffmpeg does not: the job is then simply given no path for it.
void start_video(App& app, std::uint64_t id, bool show) {
  app.claim_place(id);
  model::Item* row = app.item(id);
  if (!row) return;
  const auto tools = jvr_tools::tools_dir();
  const auto ytdlp = tools ? jvr_tools::installed(*tools) : std::nullopt;
  const auto ffmpeg = tools ? jvr_tools::ffmpeg::installed(*tools) : std::nullopt;
  const std::optional<std::uint64_t> share = app.helper_starts(id);
  const auto limits = app.limits_for(id);
  const jvr_ipc::Command sent = row->sent_request();
  RequestParts parts = app.request_parts(row->url, std::nullopt, sent, true);
  parts.options.speed_limit = limits.first;
  std::optional<jvr_tools::streams::Engine> engine;
  if (app.links.runtime)
    engine = jvr_tools::streams::Engine{app.links.runtime, std::move(parts.options)};
  app.links.list_dirty = true;
  if (!ytdlp) {
    app.set_status(*row, model::Status::Error);
    row->error = "yt-dlp is not installed (Tasks → Download video from a page installs it)";
    return;
  }

  // The target is split because the job takes a folder and a name without its extension:
  // /v/clip.mp4 becomes /v and "clip". A target with no stem falls back to "video".
  const fs::path folder = row->dest.parent_path();
  std::string stem = row->dest.stem().string();
  if (stem.empty()) stem = "video";
  std::error_code ec;
  // The error_code form keeps a failure from throwing, and the start goes on to the job either
  // way.
  if (!folder.empty()) fs::create_directories(folder, ec);
  // The look-up is taken out of the row, so it serves one start at most; a further start finds
  // none unless a new one has been put there. The return for a missing yt-dlp comes earlier and
  // leaves it in the row.
  std::optional<jvr_tools::video::Preloaded> kept = std::exchange(row->preloaded, std::nullopt);
  // The bound is inclusive: a look-up aged 599 seconds is used, one aged exactly 600 is dropped.
  if (kept && std::chrono::steady_clock::now() - kept->slot.created() >= kKeptFor) kept.reset();

  // The mark of a saved file's origin comes with the after-save hook; none is made yet.
  auto job = jvr_tools::video::VideoJob::start_with(
      ytdlp->exe, row->url.str(), row->video->selector, folder, stem, share,
      ffmpeg ? std::optional(ffmpeg->exe) : std::nullopt, row->size, videodlg::from_browser(sent),
      row->video->subs, std::move(kept), std::move(engine));
  if (job) {
    row->note(kiln_i18n::fill(i18n::t("Started with yt-dlp {version} ({format})"),
                              {{"version", ytdlp->version}, {"format", row->video->selector}}));
    // Unlike a gallery, a video's live state begins at the bytes the row already shows.
    row->live = std::make_shared<model::Live>(
        model::Job::Video{row->url, std::make_shared<VideoWork>(std::move(*job))}, row->downloaded);
    row->file_url = std::nullopt;
    app.set_status(*row, model::Status::Downloading);
    row->error.reset();
    row->last_try = model::now_stamp();
  } else {
    app.set_status(*row, model::Status::Error);
    if (std::holds_alternative<jvr_tools::proc::ProcError::PathTooLong>(job.error().kind())) {
      row->error = errors::describe(jvr_engine::download::Error::PathTooLong{row->dest});
    } else {
      row->error = job.error().message();
    }
  }
  // Reached after a failed start too, but the call does nothing for a row without a live job.
  reshare_global_limit(app, id);
  if (show) app.show_progress_window(id);
}

// Does nothing without a limiter, with a limit of 0, or when the started row has no live job.
// Otherwise it compares each other live helper's present share with the one recorded in
// helper_shares.
void reshare_global_limit(App& app, std::uint64_t id) {
  const model::Item* started = app.item(id);
  if (!app.work.limiter || app.work.limiter->get() == 0 || !started || !started->live) return;
  std::vector<std::uint64_t> lower;
  for (const model::Item& other : app.list.items) {
    if (other.id == id || !other.live || !other.live->job.is_helper()) continue;
    const std::optional<std::uint64_t> share = app.helper_rate(other.id);
    if (!share) continue;
    const auto was = app.work.helper_shares.find(other.id);
    // Only a drop leads to a restart: a helper recorded at 600 whose share is now 300 is listed,
    // one going from 300 to 600 runs on. A helper with no record, or recorded without a share,
    // counts as dropped.
    if (was == app.work.helper_shares.end() || !was->second || *share < *was->second)
      lower.push_back(other.id);
  }
  if (!lower.empty()) app.restart_helpers(lower);
}

}  // namespace skerrydownloadmanager::app
