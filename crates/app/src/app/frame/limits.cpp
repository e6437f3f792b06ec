// The speed limits of running jobs and helper programs, and the split of the global limit.
#include <algorithm>

#include "app/frame/limit_split.hpp"
#include "app/frame/waiting.hpp"
#include "jvr_engine/limiter/limiter.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/model/job.hpp"
#include "skerrydownloadmanager/torrents/host.hpp"
#include "skerrydownloadmanager/torrents/run.hpp"

namespace skerrydownloadmanager::app {
namespace {

constexpr std::uint64_t kKilo = 1024;
// The global limit may apply only while the user was at the computer within this time.
constexpr auto kPresent = std::chrono::milliseconds(60'000);

// Turns a setting in units of 1024 bytes into bytes per second. A setting of 0 becomes 1024, since
// a rate of 0 means "no limit" to the shared limiter; 500 becomes 512000.
std::uint64_t rate_of(std::uint64_t kb) {
  return std::max<std::uint64_t>(kb, 1) * kKilo;
}

double seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

bool runs_helper(const model::Item& row) {
  return row.live && row.live->job.is_helper();
}

}  // namespace

void App::apply_speed_limit() {
  for (auto& row : list.items) {
    if (!row.live) continue;
    const bool on = row.own_limit.has_value() || list.settings.speed_limit_on;
    // A row's own limit is already in bytes per second and holds even while the general limit is
    // switched off.
    const std::uint64_t rate =
        row.own_limit ? *row.own_limit : rate_of(list.settings.speed_limit_kb);
    row.live->job.set_speed_limit(on ? std::optional(rate) : std::nullopt);
  }
  reapply_helper_limits();
}

// Returns the limit for this job first and the global one second, both from the settings and
// before any split. An override for the id goes before the row's own limit, and that before the
// general one.
std::pair<std::optional<std::uint64_t>, std::optional<std::uint64_t>> App::limits_for(
    std::uint64_t id) const {
  std::optional<std::uint64_t> own;
  if (auto chosen = work.limit_overrides.find(id); chosen != work.limit_overrides.end()) {
    own = chosen->second;
  } else if (const auto* row = item(id)) {
    own = row->own_limit;
  }
  std::optional<std::uint64_t> per_job = own;
  if (!per_job && list.settings.speed_limit_on) per_job = rate_of(list.settings.speed_limit_kb);
  std::optional<std::uint64_t> global;
  if (list.settings.global_limit_on) global = rate_of(list.settings.global_limit_kb);
  return {per_job, global};
}

// Helpers get an equal part of the limiter's present rate, or their own limit if that is lower. At
// 307200 with two other helpers the part is 102400, and a job limit of 51200 gives 51200.
std::optional<std::uint64_t> App::helper_rate(std::uint64_t id) const {
  const std::optional<std::uint64_t> per_job = limits_for(id).first;
  const std::uint64_t shared = work.limiter ? work.limiter->get() : 0;
  if (shared == 0) return per_job;
  // This id is left out and added back by the + 1, so the result is the same whether or not its
  // row runs yet.
  const auto others = std::ranges::count_if(
      list.items, [&](const model::Item& row) { return row.id != id && runs_helper(row); });
  const std::uint64_t share =
      std::max<std::uint64_t>(shared / (static_cast<std::uint64_t>(others) + 1), kKilo);
  return per_job ? std::min(*per_job, share) : share;
}

std::optional<std::uint64_t> App::helper_starts(std::uint64_t id) {
  // An id not listed for a restart is an ordinary start, which drops the override. This must come
  // before limits_for, which would otherwise still find it.
  if (std::erase(work.limit_restarts, id) == 0) work.limit_overrides.erase(id);
  // Records the limits this run starts with; reapply_helper_limits compares against them later.
  work.helper_limits[id] = limits_for(id);
  const std::optional<std::uint64_t> rate = helper_rate(id);
  work.helper_shares[id] = rate;
  return rate;
}

// Compares the chosen limits, not the share, so another helper starting or ending does not by
// itself cause a restart.
void App::reapply_helper_limits() {
  std::vector<std::uint64_t> changed;
  for (const auto& row : list.items) {
    if (!runs_helper(row)) continue;
    auto started = work.helper_limits.find(row.id);
    if (started == work.helper_limits.end() || started->second != limits_for(row.id)) {
      changed.push_back(row.id);
    }
  }
  restart_helpers(changed);
}

void App::restart_helpers(const std::vector<std::uint64_t>& ids) {
  for (const std::uint64_t id : ids) {
    auto* it = item(id);
    if (it && it->live) {
      it->live->job.cancel();
      it->note(std::string(i18n::t("Stopped: the speed limit changed; starting again with it")));
      links.list_dirty = true;
    }
    // Listed once at most, so several changes before the old run ends lead to one restart.
    if (std::ranges::find(work.limit_restarts, id) == work.limit_restarts.end()) {
      work.limit_restarts.push_back(id);
    }
  }
}

void App::limit_restart_tick() {
  if (work.limit_restarts.empty()) return;
  const std::vector<std::uint64_t> ready = take_ended(work.limit_restarts, *this);
  // The id stays listed while it starts, so that helper_starts tells a restart for a changed
  // limit and keeps the limit chosen in the progress window.
  for (const std::uint64_t id : ready) {
    work.limit_restarts.push_back(id);
    start(id, false);
    // helper_starts has already removed the id if it ran; this covers a start that did not get
    // that far, which would otherwise be repeated on later ticks.
    std::erase(work.limit_restarts, id);
  }
}

// Measures both sides first and splits afterwards, as each side's cap depends on the other's
// speed. With a limit of 1024000 and transfers at 102400, the torrents may take 921600, rounded
// down to 896000 in steps of 128000.
void App::apply_global_limit(Clock::time_point now) {
  std::optional<std::uint64_t> limit;
  if (list.settings.global_limit_on) {
    const auto idle = frames.input_age ? frames.input_age() : std::nullopt;
    // An unknown idle time counts as the user being present, so the limit applies.
    if (!list.settings.global_only_active || !idle || *idle < kPresent) {
      limit = rate_of(list.settings.global_limit_kb);
    }
  }

  // The torrents' speed from what each running torrent received since the last frame.
  std::map<std::string, std::uint64_t> fetched;
  std::uint64_t gained = 0;
  for (const std::size_t at : live_rows()) {
    const model::Item& row = list.items[at];
    const auto* job = row.live ? row.live->job.get_if<model::Job::Torrent>() : nullptr;
    const auto* run = job ? dynamic_cast<const torrents::Run*>(job->work.get()) : nullptr;
    if (!run || !run->session()) continue;
    const auto count = run->fetched();
    if (!count) continue;
    // A torrent not seen in the last frame adds nothing yet; its whole count would look like a
    // burst. A count that fell has started over and is taken whole: 800 after 5000 adds 800.
    if (const auto before = frames.torrent_fetched.find(job->hash);
        before != frames.torrent_fetched.end()) {
      gained += *count >= before->second ? *count - before->second : *count;
    }
    fetched[job->hash] = *count;
  }
  const double torrent_dt = seconds(now - frames.torrent_rate_since);
  frames.torrent_rate_since = now;
  // Without a running torrent the speed drops to 0 at once rather than fading, which frees its
  // part for the transfers.
  if (fetched.empty()) {
    frames.torrent_rate = 0;
  } else if (torrent_dt > 0) {
    frames.torrent_rate = limit_split::smoothed(
        frames.torrent_rate, static_cast<double>(gained) / torrent_dt, torrent_dt);
  }
  frames.torrent_fetched = std::move(fetched);

  const double dt = seconds(now - frames.transfer_rate_since);
  if (dt > 0 && work.limiter) {
    const std::uint64_t taken = work.limiter->taken();
    // A total below the last one counts as no gain, since the unsigned subtraction would wrap to a
    // huge number.
    const std::uint64_t delta = taken >= frames.transfer_taken ? taken - frames.transfer_taken : 0;
    const bool transfers = std::ranges::any_of(live_rows(), [&](std::size_t at) {
      const model::Item& row = list.items[at];
      return row.live && row.live->job.get_if<model::Job::Engine>() != nullptr;
    });
    frames.transfer_rate =
        transfers ? limit_split::smoothed(frames.transfer_rate, delta / dt, dt) : 0;
    frames.transfer_rate_since = now;
    frames.transfer_taken = taken;
  }

  const std::optional<std::uint64_t> cap =
      limit ? std::optional(limit_split::torrent_cap(*limit, frames.transfer_rate)) : std::nullopt;
  if (limit_split::cap_moves(cap, frames.torrent_cap, frames.torrent_cap_since, now)) {
    // The time is set only when the cap moves, so cap_moves measures the age of the cap in force.
    frames.torrent_cap = cap;
    frames.torrent_cap_since = now;
    // Kept by the host for a session it starts later, and applied to the one that runs.
    if (work.torrents) work.torrents->set_cap(cap);
  }

  if (!work.limiter) return;
  // A rate of 0 lifts the limit, and helper_rate reads it the same way.
  const std::uint64_t transfers =
      limit ? limit_split::transfer_cap(*limit, frames.torrent_rate) : std::uint64_t{0};
  if (transfers != work.limiter->get()) work.limiter->set(transfers);
}

}  // namespace skerrydownloadmanager::app
