// Starting a gallery row: gallery-dl found, the job's limits and engine hand-over, and the
// job itself.
#include "app/start/start_video.hpp"
#include "jvr_tools/gallery.hpp"
#include "jvr_tools/installed.hpp"
#include "kiln_i18n/fill.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/app/gallery_work.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/videodlg/choice.hpp"
#include "skerrydownloadmanager/videodlg/dialog.hpp"

namespace skerrydownloadmanager::app {

// Starts the row as a gallery-dl job. Both failures, no program and a job that won't start, return
// early with the row in Error and a message on it; neither opens the progress window, even when
// show is true.
void start_gallery(App& app, std::uint64_t id, bool show) {
  app.claim_place(id);
  model::Item* row = app.item(id);
  if (!row) return;
  app.links.list_dirty = true;
  const auto tools = jvr_tools::tools_dir();
  const auto program = tools ? jvr_tools::gallery::installed(*tools) : std::nullopt;
  if (!program) {
    app.set_status(*row, model::Status::Error);
    row->error = "gallery-dl is not installed (Add URL with a gallery's address installs it)";
    return;
  }
  const std::optional<std::uint64_t> share = app.helper_starts(id);
  const jvr_ipc::Command sent = row->sent_request();
  // The speed limit has to be written into parts.options before those options are moved into the
  // engine below. Without a runtime the engine stays empty and the job is started without one.
  RequestParts parts = app.request_parts(row->url, std::nullopt, sent, true);
  parts.options.speed_limit = app.limits_for(id).first;
  std::optional<jvr_tools::streams::Engine> engine;
  if (app.links.runtime)
    engine = jvr_tools::streams::Engine{app.links.runtime, std::move(parts.options)};
  const jvr_tools::gallery::Options options{row->gallery->limit, share};
  auto job = jvr_tools::gallery::GalleryJob::start(*program, row->url.str(), row->dest, options,
                                                   videodlg::from_browser(sent), std::move(engine));
  if (!job) {
    app.set_status(*row, model::Status::Error);
    row->error = job.error().message();
    return;
  }
  row->note(kiln_i18n::fill(i18n::t("Started with gallery-dl {version}"),
                            {{"version", program->version}}));
  // The gallery counts from nothing on each successful start: the old byte count and size go, and
  // the live state begins at 0. A failed start returned above, so it leaves the old figures in
  // place.
  row->downloaded = 0;
  row->size.reset();
  row->live = std::make_shared<model::Live>(
      model::Job::Gallery{row->url, std::make_shared<GalleryWork>(std::move(*job))}, 0);
  app.set_status(*row, model::Status::Downloading);
  row->error.reset();
  row->last_try = model::now_stamp();
  // This must follow the setting of row->live, because reshare_global_limit returns at once for a
  // row that has no live job.
  reshare_global_limit(app, id);
  if (show) app.show_progress_window(id);
}

}  // namespace skerrydownloadmanager::app
