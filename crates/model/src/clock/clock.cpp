/*
 * Turns instants into local time and wall times into UTC while sparing callers of Clock the C
 * library's zone lookups. A worker thread refreshes the offset when the minute changes and answers
 * queued conversions; readers take the offset from atomics and the answers from a cache under a
 * mutex. A wall time not in the cache is queued and reads as not known yet until a later call
 * finds its answer. The free functions local and local_at differ: they ask the C library on the
 * calling thread.
 */
#include "skerrydownloadmanager/clock/clock.hpp"

#include <spdlog/spdlog.h>

#include <condition_variable>
#include <ctime>
#include <deque>
#include <limits>
#include <thread>
#include <variant>

#include "kiln_tasks/thread.hpp"

namespace skerrydownloadmanager::clock {

namespace {

using std::chrono::local_seconds;
using std::chrono::milliseconds;
using std::chrono::sys_seconds;

constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::min();
constexpr std::int32_t kOffsetLimit = 86399;

std::int64_t minute_of(std::chrono::sys_time<milliseconds> t) {
  return std::chrono::floor<std::chrono::minutes>(t).time_since_epoch().count();
}

struct Refresh {};
struct Convert {
  local_seconds wall;
};
using Ask = std::variant<Refresh, Convert>;

}  // namespace

// Floors to the day rather than truncating, so times before 1970 keep a positive time of day:
// instant 0 with offset -3600 gives a wall time of -3600, the date 1969-12-31 and 82800 seconds of
// day.
LocalTime with_offset(sys_seconds instant, std::int32_t offset_seconds) {
  const auto wall = instant + std::chrono::seconds{offset_seconds};
  const auto day = std::chrono::floor<std::chrono::days>(wall);
  LocalTime out;
  out.instant = instant;
  out.date = std::chrono::year_month_day(day);
  out.seconds_of_day = static_cast<std::uint32_t>((wall - day).count());
  out.offset_seconds = offset_seconds;
  return out;
}

LocalTime local(sys_seconds instant) {
  if (auto at = local_at(instant.time_since_epoch().count())) return *at;
  // Outside what the C library can represent: UTC calendar, no offset.
  return with_offset(instant, 0);
}

std::optional<LocalTime> local_at(std::int64_t unix_seconds) {
  if (unix_seconds < std::numeric_limits<std::time_t>::min() ||
      unix_seconds > std::numeric_limits<std::time_t>::max())
    return std::nullopt;
  const auto t = static_cast<std::time_t>(unix_seconds);
  std::tm tm{};
  if (localtime_r(&t, &tm) == nullptr) return std::nullopt;
  const std::chrono::year year{tm.tm_year + 1900};
  // chrono's year holds only -32767 to 32767, so the raw tm_year is tested too: a year beyond that
  // range may not survive the conversion, and ok() alone could then accept a wrong one.
  if (tm.tm_year > 32767 - 1900 || tm.tm_year < -32767 - 1900 || !year.ok()) return std::nullopt;
  LocalTime out;
  out.instant = sys_seconds{std::chrono::seconds{unix_seconds}};
  out.date = year / std::chrono::month(static_cast<unsigned>(tm.tm_mon + 1)) /
             std::chrono::day(static_cast<unsigned>(tm.tm_mday));
  out.seconds_of_day = static_cast<std::uint32_t>(tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec);
  out.offset_seconds = static_cast<std::int32_t>(tm.tm_gmtoff);
  return out;
}

Sources system_sources() {
  return Sources{
      .offset = system_offset,
      .to_utc = wake::to_utc,
      .now = [] { return std::chrono::floor<milliseconds>(std::chrono::system_clock::now()); },
  };
}

struct Clock::Shared {
  Sources sources;
  std::atomic<std::int64_t> valid_minute{kNever};
  std::atomic<std::int32_t> offset{0};
  // True while a refresh is due or already requested. It starts true because the worker's first
  // pass publishes an offset without being asked.
  std::atomic<bool> asked{true};

  std::mutex cache_mutex;
  std::map<local_seconds, ExactUtc> cache;  // not_known_yet while pending

  std::mutex queue_mutex;
  std::condition_variable wake;
  std::deque<Ask> queue;
  bool stop = false;
  bool running = false;
  std::jthread thread;

  void send(Ask ask) {
    {
      std::lock_guard lock(queue_mutex);
      // Once the worker has stopped or failed nobody empties the queue, so asks are dropped
      // instead of piling up.
      if (!running) return;
      queue.push_back(ask);
    }
    wake.notify_one();
  }

  void work() {
    std::int64_t last = kNever;
    for (;;) {
      const auto now = sources.now();
      const std::int64_t minute = minute_of(now);
      if (minute != last) {
        // A new zone (the user moved, the system's file replaced) shows within a minute.
        zone_generation();
        const std::int32_t fresh = sources.offset(std::chrono::floor<std::chrono::seconds>(now));
        // Conversions go before the new offset shows, so no reader pairs it with old answers.
        if (offset.load() != fresh || minute % 60 == 0) {
          std::lock_guard lock(cache_mutex);
          cache.clear();
        }
        // The offset is stored before the minute that vouches for it. In the other order, a reader
        // could see the new minute and still use the old offset.
        offset.store(fresh);
        valid_minute.store(minute);
        asked.store(false);
        last = minute;
      }
      const auto into_minute = (now - std::chrono::floor<std::chrono::minutes>(now)).count();
      // Aims 20 ms past the next minute so the wake-up does not land just short of it: 59,990 ms
      // into a minute the wait is 30 ms. The cap keeps it at one minute.
      const auto wait = milliseconds{std::min<std::int64_t>(60'000, 60'020 - into_minute)};
      std::optional<Ask> ask;
      {
        std::unique_lock lock(queue_mutex);
        wake.wait_for(lock, wait, [&] { return stop || !queue.empty(); });
        if (stop) return;
        if (!queue.empty()) {
          // One ask is taken per pass, so the minute and offset are checked again before the next.
          // A Refresh needs no handling of its own, since waking the loop is its whole effect.
          ask = queue.front();
          queue.pop_front();
        }
      }
      if (!ask) continue;
      if (const auto* convert = std::get_if<Convert>(&*ask)) {
        // The lookup runs before cache_mutex is taken, so readers are not held up by it.
        const auto at = sources.to_utc(convert->wall);
        const ExactUtc answer =
            at ? ExactUtc{Exact::known, *at} : ExactUtc{Exact::no_such_time, {}};
        std::lock_guard lock(cache_mutex);
        cache[convert->wall] = answer;
      }
    }
  }
};

Clock::Clock(Sources sources) : shared_(std::make_shared<Shared>()) {
  shared_->sources = std::move(sources);
  shared_->running = true;
  // Without the thread, or once it threw, asks go unanswered: UTC shown.
  auto stopped = [s = shared_](const kiln_tasks::Fault& fault) {
    {
      std::lock_guard lock(s->queue_mutex);
      s->running = false;
    }
    spdlog::warn("clock: {}: {}; UTC shown", fault.place.name(), fault.text());
  };
  shared_->thread =
      kiln_tasks::start_thread("jvr-clock", std::move(stopped), [s = shared_] { s->work(); });
}

Clock::~Clock() {
  {
    std::lock_guard lock(shared_->queue_mutex);
    // Set under the queue's mutex, so the worker cannot miss it between testing its condition and
    // going to sleep. Asks still queued are abandoned.
    shared_->stop = true;
    shared_->running = false;
  }
  shared_->wake.notify_one();
  if (shared_->thread.joinable()) shared_->thread.join();
}

LocalTime Clock::local(sys_seconds instant) {
  Shared& s = *shared_;
  const std::int64_t minute = minute_of(s.sources.now());
  // Catches a thread that has not woken for the new minute yet, e.g. after a sleep.
  if (s.valid_minute.load() < minute && !s.asked.exchange(true)) s.send(Refresh{});
  std::int32_t offset = s.offset.load();
  if (offset < -kOffsetLimit || offset > kOffsetLimit) offset = 0;
  return with_offset(instant, offset);
}

LocalTime Clock::now() {
  return local(std::chrono::floor<std::chrono::seconds>(shared_->sources.now()));
}

std::optional<LocalTime> Clock::now_known() {
  if (shared_->valid_minute.load() == kNever) return std::nullopt;
  return now();
}

ExactUtc Clock::exact_utc(local_seconds wall) {
  Shared& s = *shared_;
  std::lock_guard lock(s.cache_mutex);
  if (const auto it = s.cache.find(wall); it != s.cache.end()) return it->second;
  if (s.cache.size() >= kCacheLimit) s.cache.clear();
  // The pending entry goes in first, so repeated calls for the same wall time find it and do not
  // queue the conversion again.
  s.cache.emplace(wall, ExactUtc{});
  // Takes queue_mutex while cache_mutex is held. work() never holds both at once; taking them
  // there in the opposite order could deadlock.
  s.send(Convert{wall});
  return {};
}

Clock& the_clock() {
  // Lives for the whole process, so its thread is never joined at exit.
  static Clock* const clock = new Clock(system_sources());
  return *clock;
}

LocalTime now() {
  return the_clock().now();
}
std::optional<LocalTime> now_known() {
  return the_clock().now_known();
}
ExactUtc exact_utc(local_seconds wall) {
  return the_clock().exact_utc(wall);
}

}  // namespace skerrydownloadmanager::clock
