// The wake side of the Waker: the one wake timer follows the earliest wake the queues want.
#include <fmt/format.h>

#include "jvr_crash/logs/logs.hpp"
#include "jvr_platform/wake.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/wake/wake.hpp"

namespace skerrydownloadmanager::wake {
namespace {

// An unchanged plan is handed to the timer again this often while it lies ahead.
constexpr auto kResync = std::chrono::seconds(60);

// The queue's name as a quoted literal, for the log.
std::string quoted_name(std::string_view name) {
  std::string out = "\"";
  for (const char c : name) {
    if (c == '"' || c == '\\') {
      out += '\\';
      // Where char is signed, bytes of UTF-8 text above 0x7f are negative; without the cast they
      // would pass for control characters.
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      out += fmt::format("\\u{{{:x}}}", static_cast<unsigned>(c));
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// "%Y-%m-%d %H:%M:%S" of the instant in UTC, whatever the local zone.
std::string utc_text(sys_seconds at) {
  // floor rounds down for instants before 1970 too, so the time of day below is never negative.
  const auto day = std::chrono::floor<std::chrono::days>(at);
  const std::chrono::year_month_day date{day};
  const std::chrono::hh_mm_ss time{at - day};
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", static_cast<int>(date.year()),
                     static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                     time.hours().count(), time.minutes().count(), time.seconds().count());
}

spdlog::logger& wake_log() {
  return jvr_crash::logs::logger("skerrydownloadmanager::app");
}

}  // namespace

// No plan passes an empty target on, which is how sync cancels a timer. Only CannotWake gets a
// translated message; other errors keep the platform's own text.
std::expected<void, std::string> arm(std::optional<std::pair<sys_seconds, std::string>> plan) {
  std::optional<jvr_platform::wake::Target> target;
  if (plan) {
    target = jvr_platform::wake::Target{plan->first.time_since_epoch().count(),
                                        quoted_name(plan->second)};
  }
  auto set = jvr_platform::wake::wake_at(std::move(target));
  if (set) return {};
  if (set.error().kind == jvr_platform::wake::Error::Kind::CannotWake)
    return std::unexpected(std::string(i18n::t(jvr_platform::wake::kCannotWake)));
  return std::unexpected(set.error().text);
}

Hooks system_hooks() {
  return Hooks{
      .arm = arm,
      .support = support,
      .exact_utc = [](local_seconds wall) { return clock::exact_utc(wall); },
      .log =
          [](bool warning, const std::string& line) {
            if (warning)
              wake_log().warn("{}", line);
            else
              wake_log().info("{}", line);
          },
  };
}

void Waker::info(const std::string& line) const {
  if (hooks_.log) hooks_.log(false, line);
}

void Waker::warn(const std::string& line) const {
  if (hooks_.log) hooks_.log(true, line);
}

// Meant to be called on each tick. It works out the wanted wake, returns early while nothing needs
// doing, and otherwise hands the plan to the timer and records the outcome in timer_set and
// wake_error.
void Waker::sync(const std::vector<queue::Queue>& queues,
                 const std::optional<clock::LocalTime>& local, Steady::time_point now) {
  if (!local || !hooks_.arm) return;
  // Schedules are in wall time, so the UTC instant is shifted by the zone's offset before they are
  // compared.
  const local_seconds local_now{local->instant.time_since_epoch() +
                                std::chrono::seconds(local->offset_seconds)};
  std::optional<WakePlan> wanted;
  if (const auto next = next_wake(queues, local_now)) {
    const clock::ExactUtc exact = hooks_.exact_utc(next->local);
    // The clock thread answers on a later tick.
    if (exact.kind == clock::Exact::not_known_yet) return;
    // A wall time that has no instant leaves wanted empty, so a timer set earlier is cancelled
    // below.
    if (exact.kind == clock::Exact::known) wanted = WakePlan{next->queue, exact.at, next->local};
  }
  // The instant first found for a wake stays its instant.
  if (wanted && armed && wanted->queue == armed->queue && wanted->local == armed->local)
    wanted = armed;
  // Exactly 60 s after the last hand-over still counts as fresh; a changed plan goes through
  // regardless.
  const bool fresh = synced_at && now - *synced_at <= kResync;
  // A plan whose instant has come is not handed over again, however long ago that last happened.
  const bool due = wanted && wanted->utc <= local->instant;
  if ((fresh || due) && wanted == armed) return;

  // Recorded before the outcome is known, so a refused plan is tried again only after the resync
  // time or when the plan changes.
  synced_at = now;
  const bool changed = wanted != armed;
  // armed is the plan last wanted, even if the timer refused it; timer_set tells whether the timer
  // took it.
  armed = wanted;
  if (wanted && !can_tick(hooks_.support())) {
    // A timer set while there was support is cancelled once; later passes find timer_set false.
    if (timer_set) {
      timer_set = false;
      (void)hooks_.arm(std::nullopt);
    }
    wake_error.reset();
    return;
  }
  // With nothing wanted and nothing set, the timer is left alone, so a cancel is not repeated
  // every minute.
  if (!wanted && !timer_set) {
    wake_error.reset();
    return;
  }
  std::optional<std::pair<sys_seconds, std::string>> plan;
  if (wanted) plan.emplace(wanted->utc, wanted->queue);
  const auto set = hooks_.arm(std::move(plan));
  if (set) {
    if (changed) {
      if (wanted) {
        info("wake: the computer wakes at " + utc_text(wanted->utc) + " UTC for the queue " +
             quoted_name(wanted->queue));
      } else {
        info("wake: no wake set");
      }
    }
    timer_set = wanted.has_value();
    wake_error.reset();
    return;
  }
  // The comparison with the previous error logs a repeated failure once; a success resets
  // wake_error, so the same text is logged again after it.
  if (wake_error != set.error()) warn("wake: could not set the wake: " + set.error());
  timer_set = false;
  wake_error = set.error();
}

}  // namespace skerrydownloadmanager::wake
