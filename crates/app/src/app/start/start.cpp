// Turning a row of the list into running work.
#include <algorithm>
#include <system_error>

#include "app/core/app_log.hpp"
#include "app/start/start_video.hpp"
#include "jvr_engine/rt/descriptors.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_engine/state/resume_state.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/app/place.hpp"
#include "skerrydownloadmanager/app/request_parts.hpp"
#include "skerrydownloadmanager/errors/errors.hpp"
#include "skerrydownloadmanager/model/job.hpp"
#include "skerrydownloadmanager/progress/progress.hpp"

namespace skerrydownloadmanager::app {
namespace {

namespace fs = std::filesystem;
namespace download = jvr_engine::download;

constexpr std::uint64_t kBytesPerKb = 1024;

void fail(App& app, model::Item& row, std::string sentence) {
  app.set_status(row, model::Status::Error);
  row.error = std::move(sentence);
  row.last_try = model::now_stamp();
  row.last_snapshot.reset();
}

namespace rt = jvr_engine::rt;

// What the row's run takes of the open files. A budget smaller than one download (a very low
// limit) still runs one download at a time, on the connections it holds.
std::size_t descriptors_for(std::uint32_t connections) {
  return std::min(rt::download_descriptors(connections),
                  std::max(rt::Descriptors::process().capacity(), rt::download_descriptors(1)));
}

std::optional<rt::DescriptorLease> take_descriptors(std::size_t need) {
  rt::Descriptors& budget = rt::Descriptors::process();
  if (auto lease = budget.try_take(need)) return lease;
  if (budget.used() == 0) return budget.take_between(rt::download_descriptors(1), need);
  return std::nullopt;
}

void running(App& app, model::Item& row, model::Job job) {
  row.note(row.downloaded == 0 ? "Started" : "Resumed");
  row.live = std::make_shared<model::Live>(std::move(job), row.downloaded);
  app.set_status(row, model::Status::Downloading);
  row.error.reset();
  row.last_try = model::now_stamp();
}

void wait_for_room(App& app, model::Item& row, std::size_t need, bool show) {
  auto& waiting = app.work.short_of_files;
  if (auto it = std::ranges::find(waiting, row.id, &ShortOfFiles::id); it != waiting.end()) {
    it->need = need;
    it->show = it->show || show;
    return;
  }
  waiting.push_back({row.id, need, show});
  app.set_status(row, model::Status::Queued);
  row.note("Waiting: too many files are open for another download; it starts when one ends");
  if (waiting.size() == 1) {
    log().info("downloads: {} of {} open files in use; the next waits",
               rt::Descriptors::process().used(), rt::Descriptors::process().capacity());
  }
}

}  // namespace

void App::start_rows_given_room() {
  auto& waiting = work.short_of_files;
  while (!waiting.empty()) {
    const ShortOfFiles next = waiting.front();
    const model::Item* row = std::as_const(*this).item(next.id);
    // Started, stopped or removed meanwhile.
    if (!row || row->live || row->status != model::Status::Queued) {
      waiting.pop_front();
      continue;
    }
    const rt::Descriptors& budget = rt::Descriptors::process();
    if (budget.used() > 0 && budget.used() + next.need > budget.capacity()) return;
    waiting.pop_front();
    // A row that still finds no room goes back in line.
    start(next.id, next.show);
  }
}

bool App::stop_waiting_for_room(std::uint64_t id) {
  const auto found = std::ranges::find(work.short_of_files, id, &ShortOfFiles::id);
  if (found == work.short_of_files.end()) return false;
  work.short_of_files.erase(found);
  if (auto* row = item(id); row && !row->live && row->status == model::Status::Queued) {
    set_status(*row, model::Status::Stopped);
    links.list_dirty = true;
  }
  return true;
}

void App::start(std::uint64_t id, bool show) {
  frames.held.erase(id);
  auto* it = item(id);
  if (!it) return;
  if (it->live || (it->status == model::Status::Complete && !it->gallery)) return;

  if (list.settings.limits_on && list.quota.reached) {
    if (!list.quota.holds(id)) list.quota.stopped.push_back(id);
    set_status(*it, model::Status::Queued);
    it->note("Waiting: the download limit is reached (Scheduler)");
    links.list_dirty = true;
    return;
  }
  links.list_dirty = true;
  if (it->torrent) {
    start_torrent(id, show);
    return;
  }
  if (it->video) {
    start_video(*this, id, show);
    return;
  }
  if (it->gallery) {
    start_gallery(*this, id, show);
    return;
  }
  if (it->remote) {
    start_remote(id, show);
    return;
  }

  // A start that fails at once tells its sentence in the window the start would have shown, as
  // a run that fails later does.
  const auto refuse = [&](model::Item& row, std::string sentence) {
    fail(*this, row, std::move(sentence));
    if (show) show_progress_window(row.id);
  };
  const jvr_ipc::Command sent = it->sent_request();
  if (auto refused = list.settings.browser_proxy_refused(sent.proxy_login)) {
    refuse(*it, std::move(*refused));
    return;
  }
  RequestParts parts = request_parts(it->url, it->login, sent, it->direct);
  if (parts.site_login_in_clear)
    log().info("{}: the saved login for {} goes over plain http", it->file_name, it->url.host());
  download::Options& options = parts.options;
  if (it->own_limit || list.settings.speed_limit_on) {
    options.speed_limit =
        it->own_limit ? *it->own_limit
                      : std::max<std::uint64_t>(list.settings.speed_limit_kb, 1) * kBytesPerKb;
  }
  options.checksum = it->checksum;
  // Removed once the list has the download complete (drop_ended_states).
  options.keep_state_at_end = true;

  // A download that would take more open files than the downloads' share waits for one to end:
  // past the system's limit every file the program opens would fail, its list's among them.
  const std::size_t need = descriptors_for(it->resumable == false ? 1 : options.connections());
  auto lease = take_descriptors(need);
  if (!lease) {
    wait_for_room(*this, *it, need, show);
    return;
  }
  std::erase_if(work.short_of_files, [&](const ShortOfFiles& w) { return w.id == id; });
  options.descriptors = std::make_shared<const rt::DescriptorLease>(std::move(*lease));

  if (!it->number_at_start) claim_place(id);
  model::Item& row = *item(id);
  // Two runs never write one file: a row that keeps its name (bytes of its own, or its own
  // resume state) waits while another row writes there.
  const bool taken = std::ranges::any_of(list.items, [&](const model::Item& other) {
    return other.id != id && other.live && same_place(other.dest, row.dest);
  });
  if (taken) {
    refuse(row,
           "Another download is writing " + row.dest.string() + " now: try again when it ends");
    return;
  }
  if (!links.runtime) {
    refuse(row, "The download engine is not running");
    return;
  }

  const fs::path state = jvr_engine::state::state_path(row.dest);
  // An ended run's removal of this file must not come after this run wrote its state.
  links.state_removals.settle(state);
  work.trashing.settle(row.dest);
  std::error_code ec;
  // A server known to send only whole files cannot continue what is on disk: its state would
  // only bring a round of refused range requests, and further connections more of them.
  const bool whole_only = row.resumable == false;
  if (whole_only) {
    links.state_removals.remove({state});
    links.state_removals.settle(state);
    options.connection_count = 1;
  }
  if (row.number_at_start) {
    row.downloaded = 0;
  } else if (!whole_only && fs::exists(state, ec) && row.owns_resume_state()) {
    // Only a state file of this row's own address is continued: another address's bytes would
    // end up in this file.
    auto resumed = download::Download::resume(links.runtime->home_for_run(), state, parts.headers,
                                              parts.options);
    if (!resumed) {
      refuse(row, errors::describe(resumed.error()));
      return;
    }
    running(*this, row, model::Job::Engine{std::move(*resumed)});
    reshare_global_limit(*this, id);
    if (show) show_progress_window(id);
    return;
  } else if (!row.dest.has_parent_path() || fs::is_directory(row.dest.parent_path(), ec)) {
    row.downloaded = 0;
  }

  download::Request request;
  request.headers = std::move(parts.headers);
  request.url = row.url;
  if (row.name_from_url && row.dest.has_parent_path()) {
    request.dest = row.dest.parent_path();
  } else {
    request.dest = row.dest;
    request.names_file = true;
  }
  running(*this, row,
          model::Job::Engine{download::Download::start_with(
              links.runtime->home_for_run(), std::move(request), std::move(parts.options))});
  reshare_global_limit(*this, id);
  if (show) show_progress_window(id);
}

void App::show_progress_window(std::uint64_t id) {
  if (!list.settings.show_progress || frames.headless) return;
  if (std::ranges::find(windows.progress_windows, id, &progress::Progress::id) !=
      windows.progress_windows.end())
    return;
  windows.progress_windows.push_back(progress::Progress::make(id, list.settings.show_complete));
}

}  // namespace skerrydownloadmanager::app
