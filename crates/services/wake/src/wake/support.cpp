// Whether the computer can be woken by a timer here: the alarm clock needs CAP_WAKE_ALARM and
// a real-time clock with a wake alarm.
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "skerrydownloadmanager/root/offscreen.hpp"
#include "skerrydownloadmanager/wake/wake.hpp"

namespace skerrydownloadmanager::wake {
namespace {

constexpr auto kSupportFresh = std::chrono::seconds(2);

struct SupportCache {
  // Guards last. support() holds it through the detection too, so callers arriving together wait
  // for one answer.
  std::mutex lock;
  std::optional<std::pair<Steady::time_point, Support>> last;
};

SupportCache& support_cache() {
  static SupportCache cache;
  return cache;
}

Support detect_support() {
  // The descriptor is never armed; creating it is enough to learn whether the kernel allows an
  // alarm timer.
  const int fd = ::timerfd_create(CLOCK_REALTIME_ALARM, TFD_CLOEXEC);
  // errno is read before close, which may overwrite it.
  const int error = fd < 0 ? errno : 0;
  if (fd >= 0) ::close(fd);
  // With an error_code the lookup does not throw on failure; it counts as no wake alarm.
  std::error_code ignored;
  return support_of(error, std::filesystem::exists("/sys/class/rtc/rtc0/wakealarm", ignored));
}

}  // namespace

bool can_tick(Support s) {
  switch (s) {
    case Support::TimersOff:
    case Support::BatteryOff:
    case Support::Supported:
    case Support::NotOnBattery:
      return true;
    case Support::NeedsAdmin:
    case Support::NoAlarm:
    case Support::MacAdmin:
      break;
  }
  return false;
}

// "supported" has no entry, so it gives nothing like an unknown name does, and support() then asks
// the real system.
std::optional<Support> support_named(std::string_view value) {
  constexpr std::pair<std::string_view, Support> kNames[] = {
      {"timers-off", Support::TimersOff},
      {"battery-off", Support::BatteryOff},
      {"not-on-battery", Support::NotOnBattery},
      {"needs-admin", Support::NeedsAdmin},
      {"no-alarm", Support::NoAlarm},
      {"mac-admin", Support::MacAdmin},
  };
  for (const auto& [name, s] : kNames)
    if (name == value) return s;
  return std::nullopt;
}

Support support_of(int alarm_error, bool has_wake_alarm) {
  // The permission comes first: EPERM gives NeedsAdmin even where no wake alarm was found.
  if (alarm_error == EPERM) return Support::NeedsAdmin;
  if (alarm_error != 0 || !has_wake_alarm) return Support::NoAlarm;
  return Support::Supported;
}

Support support() {
  auto& cache = support_cache();
  std::lock_guard guard(cache.lock);
  const auto now = Steady::now();
  // An answer 1.9 s old counts as 1 s and is reused; from 2 s on the system is asked again. Steady
  // time keeps changes of the wall clock out of this.
  if (cache.last &&
      std::chrono::duration_cast<std::chrono::seconds>(now - cache.last->first) < kSupportFresh)
    return cache.last->second;
  std::optional<Support> found;
  if (offscreen()) {
    // The environment is consulted only in an offscreen run; elsewhere the variable has no effect.
    if (const char* named = std::getenv("JVR_TEST_WAKE")) found = support_named(named);
  }
  const Support s = found ? *found : detect_support();
  cache.last = {now, s};
  return s;
}

}  // namespace skerrydownloadmanager::wake
