/*
 * Keeps the blocklist on disk up to date. `refresh_blocklist` returns at once unless the address
 * is usable, the list is stale, no recent failure holds it back and no other refresh runs; then it
 * spawns `refresh_task`. The task downloads the list, converts it, puts it in place and removes
 * its working files. Both share one `RefreshState`, guarded by its lock: each successful `start`
 * must be matched by a `finish`, on the task's normal end or in the fault handler.
 */
#include <asio/this_coro.hpp>
#include <system_error>

#include "files/whole_file.hpp"
#include "jvr_crash/logs/fault.hpp"
#include "jvr_crash/logs/logs.hpp"
#include "jvr_engine/download/download.hpp"
#include "jvr_engine/naming/destination.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_engine/state/resume_state.hpp"
#include "jvr_torrent/blocklist.hpp"
#include "jvr_torrent/blocklist_refresh.hpp"
#include "kiln_tasks/spawn.hpp"
#include "kiln_text/space.hpp"

namespace jvr_torrent::blocklist {

namespace {

namespace dl = jvr_engine::download;

spdlog::logger& blocklist_log() {
  return jvr_crash::logs::logger("jvr_torrent");
}

using files::whole_file;
using files::write_whole;

// The engine's fetch into `dest`: an earlier attempt at the same address goes on where it
// stopped, anything else starts afresh.
asio::awaitable<dl::RunResult> fetch_to(std::filesystem::path dest, jvr_engine::url::Url url,
                                        dl::Options options) {
  auto executor = co_await asio::this_coro::executor;
  const auto state_file = jvr_engine::state::state_path(dest);
  std::error_code error;
  if (std::filesystem::exists(state_file, error)) {
    auto load = [state_file] { return jvr_engine::state::ResumeState::load(state_file); };
    // Loading reads the disk, so it runs on the pool for blocking work while this coroutine waits.
    const auto kept = co_await jvr_engine::rt::blocking(std::move(load));
    // Each list is downloaded to the same `dest`, so the state found may belong to another
    // address; going on from it would join two lists.
    if (kept && kept->url == url) {
      // `options` is not moved here: when the resume is refused, the fresh start below still needs
      // it.
      auto resumed = dl::Download::resume(executor, state_file, {}, options);
      if (resumed) {
        auto run = std::move(*resumed).wait();
        co_return co_await std::move(run);
      }
    }
  }
  std::filesystem::remove(state_file, error);
  std::filesystem::remove(dest, error);
  dl::Request request;
  request.dest = dest;
  request.names_file = true;
  request.url = std::move(url);
  auto download = dl::Download::start_with(executor, std::move(request), std::move(options));
  auto run = std::move(download).wait();
  co_return co_await std::move(run);
}

// The new list and its source; false when the list could not be put in place.
bool place_list(const std::filesystem::path& folder, const Converted& list,
                std::string_view address) {
  // The text goes to a ".tmp" file in the same folder and is then renamed over the list, so a
  // reader finds the old list or the new one, never half of one.
  const auto target = folder / kListFile;
  auto temp = target;
  temp += ".tmp";
  if (!write_whole(temp, list.text)) return false;
  std::error_code error;
  std::filesystem::rename(temp, target, error);
  if (error) return false;
  // Written only once the list is in place. The result is not checked: without a matching source
  // `blocklist_updated` answers none, and the list is fetched again.
  write_whole(folder / kSourceFile, address);
  return true;
}

}  // namespace

// Only the latest failure is kept: one at another address replaces it.
void RefreshState::failed(std::string address, std::chrono::system_clock::time_point at) {
  const std::lock_guard hold(lock_);
  failed_address_ = std::move(address);
  failed_at_ = at;
}

void RefreshState::succeeded() {
  const std::lock_guard hold(lock_);
  failed_address_.reset();
}

bool RefreshState::waiting(std::string_view address,
                           std::chrono::system_clock::time_point now) const {
  const std::lock_guard hold(lock_);
  // With no failure kept, the empty optional equals no address. A failure time ahead of `now`, as
  // after the clock was set back, does not hold a refresh up.
  return failed_address_ == address && now >= failed_at_ && now - failed_at_ < kRetryAfter;
}

std::optional<std::chrono::system_clock::time_point> blocklist_updated(
    const std::filesystem::path& folder, std::string_view address) {
  // The list's age counts only for the address it came from, so a changed address makes the list
  // stale at once.
  const auto source = whole_file(folder / kSourceFile, kiln_os::bound::kMarker);
  if (!source || kiln_text::trim_unicode(*source) != kiln_text::trim_unicode(address)) {
    return std::nullopt;
  }
  std::error_code error;
  const auto written = std::filesystem::last_write_time(folder / kListFile, error);
  if (error) return std::nullopt;
  return std::chrono::file_clock::to_sys(written);
}

void refresh_blocklist(const std::optional<std::filesystem::path>& folder, std::string_view address,
                       const std::shared_ptr<RefreshState>& state, asio::any_io_executor executor,
                       jvr_engine::download::Options options,
                       std::chrono::system_clock::time_point now) {
  // An owned copy, as the task and the fault handler outlive this call and the caller's view.
  const std::string trimmed(kiln_text::trim_unicode(address));
  if (!folder || trimmed.empty()) return;
  auto url = jvr_engine::url::Url::parse(trimmed);
  if (!url) return;
  if (const auto updated = blocklist_updated(*folder, trimmed)) {
    // A time in the future counts as stale.
    if (now >= *updated && now - *updated < kFreshFor) return;
  }
  if (state->waiting(trimmed, now)) return;
  // The last of the checks: a return after a successful `start` would leave the state busy, with
  // nobody to call `finish`.
  if (!state->start()) return;
  // A refresh that throws has failed: tried again by a later refresh, and no longer busy.
  auto failed = [state, trimmed](const kiln_tasks::Fault& fault) {
    jvr_crash::logs::log_fault(fault);
    // Recorded before `finish`, so a call made once the state is free again finds the failure.
    state->failed(trimmed, std::chrono::system_clock::now());
    state->finish();
  };
  kiln_tasks::spawn(executor, "blocklist",
                    refresh_task(*folder, std::move(*url), trimmed, state, std::move(options)),
                    std::move(failed));
}

// The parameters are taken by value because the coroutine goes on after the call that made it has
// returned.
asio::awaitable<void> refresh_task(std::filesystem::path folder, jvr_engine::url::Url url,
                                   std::string address, std::shared_ptr<RefreshState> state,
                                   jvr_engine::download::Options options) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  const auto dest = folder / kDownloadFile;
  // One request per attempt: a failed one is tried again by the next refresh, an hour later.
  options.retries = 0;
  options.retry_agent.reset();
  auto fetch = fetch_to(dest, std::move(url), std::move(options));
  const dl::RunResult result = co_await std::move(fetch);
  bool placed = false;
  if (!result) {
    blocklist_log().warn("blocklist: {}", result.error().text());
  } else {
    // Beyond what the converter keeps of an inflated list, no list is taken in.
    const auto bytes = whole_file(result->path, kMaxInflated);
    // A file that could not be read or is over the limit gives no list, just like one without a
    // single range.
    const auto list = bytes
                          ? convert(std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()),
                                              bytes->size()))
                          : std::nullopt;
    if (!list) {
      blocklist_log().warn("blocklist: {} is not a list JVR can read", address);
    } else if (place_list(folder, *list, address)) {
      placed = true;
      blocklist_log().info("blocklist: {} ranges ({} lines skipped)", list->ranges, list->skipped);
    }
    // The download may have ended under another name than `dest`, which the clean-up below would
    // not find.
    if (result->path != dest) std::filesystem::remove(result->path, error);
  }
  // This runs after a failed download too. What `fetch_to` can go on from is therefore left by a
  // run that ended before this point, by a throw or with the program.
  std::filesystem::remove(dest, error);
  std::filesystem::remove(jvr_engine::naming::part_path(dest), error);
  std::filesystem::remove(jvr_engine::state::state_path(dest), error);
  if (placed) {
    state->succeeded();
  } else {
    // The time is read anew, as the download may have taken long: the wait counts from the
    // failure, not from the start.
    state->failed(address, std::chrono::system_clock::now());
  }
  state->finish();
}

}  // namespace jvr_torrent::blocklist
