/*
 * Gives the different kinds of job one set of controls: an Engine job goes straight to its
 * download, and the others go through the Work they hold.
 */
#include "skerrydownloadmanager/model/job.hpp"

#include "overload.hpp"

namespace skerrydownloadmanager::model {

// Null for an Engine job, and also when another kind holds no Work, so callers here test the
// pointer before use.
Work* Job::work() const {
  return std::visit(Overload{
                        [](const Engine&) -> Work* { return nullptr; },
                        [](const auto& other) -> Work* { return other.work.get(); },
                    },
                    value_);
}

void Job::cancel() {
  if (auto* engine = get_if<Engine>()) {
    engine->download.cancel();
  } else if (Work* w = work()) {
    w->cancel();
  }
}

void Job::set_speed_limit(std::optional<std::uint64_t> bytes_per_second) {
  if (auto* engine = get_if<Engine>()) {
    engine->download.shared()->limiter.set(bytes_per_second);
  } else if (Work* w = work()) {
    w->set_speed_limit(bytes_per_second);
  }
}

std::optional<std::uint64_t> Job::speed_limit() const {
  if (const auto* engine = get_if<Engine>()) {
    const std::uint64_t rate = engine->download.shared()->limiter.get();
    // The limiter's 0 means no limit, so it is returned as an empty optional and not as a limit of
    // zero bytes.
    return rate == 0 ? std::nullopt : std::optional(rate);
  }
  if (const Work* w = work()) return w->speed_limit();
  return std::nullopt;
}

bool Job::is_helper() const {
  const Work* w = work();
  return w != nullptr && w->is_helper();
}

jvr_engine::download::Snapshot Job::snapshot(const jvr_engine::url::Url& item_url) {
  if (auto* engine = get_if<Engine>()) return engine->download.snapshot();
  if (Work* w = work()) return w->snapshot(item_url);
  // Without a download or a Work, the caller still gets a snapshot, with just the item's address
  // filled in.
  jvr_engine::download::Snapshot none;
  none.url = item_url;
  return none;
}

Live::Live(Job j, std::uint64_t b) : Live(std::move(j), b, std::chrono::steady_clock::now()) {}

// base is the byte count at the time since; sample_speed measures the first speed from this pair,
// so bytes from an earlier run don't count.
Live::Live(Job j, std::uint64_t b, std::chrono::steady_clock::time_point now)
    : job(std::move(j)), since(now), base(b) {}

}  // namespace skerrydownloadmanager::model
