// The system's time zone as the C library holds it: read once, and again only when TZ or
// /etc/localtime changed, looked at no more than once a second.
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>

#include "skerrydownloadmanager/clock/clock.hpp"

namespace skerrydownloadmanager::clock {
namespace {

struct ZoneFile {
  std::optional<std::string> tz;
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t changed_s = 0;
  long changed_ns = 0;

  bool operator==(const ZoneFile&) const = default;
};

ZoneFile zone_file_now() {
  ZoneFile out;
  if (const char* tz = std::getenv("TZ")) out.tz = tz;
  struct stat st {};
  if (::stat("/etc/localtime", &st) == 0) {
    out.exists = true;
    out.device = st.st_dev;
    out.inode = st.st_ino;
    out.size = st.st_size;
    out.changed_s = st.st_mtim.tv_sec;
    out.changed_ns = st.st_mtim.tv_nsec;
  }
  return out;
}

// The C library's zone is one per process, so its watch is too.
struct ZoneWatch {
  std::mutex lock;
  std::optional<ZoneFile> seen;
  std::chrono::steady_clock::time_point looked{};
  std::uint64_t generation = 0;
};

ZoneWatch& zone_watch() {
  static ZoneWatch watch;
  return watch;
}

}  // namespace

std::uint64_t zone_generation() {
  ZoneWatch& w = zone_watch();
  std::lock_guard lock(w.lock);
  const auto now = std::chrono::steady_clock::now();
  if (w.seen && now - w.looked < std::chrono::seconds(1)) return w.generation;
  w.looked = now;
  ZoneFile fresh = zone_file_now();
  if (w.seen == fresh) return w.generation;
  // localtime_r reads the zone only the first time: tzset makes it read the new one.
  ::tzset();
  if (w.seen) ++w.generation;
  w.seen = std::move(fresh);
  return w.generation;
}

}  // namespace skerrydownloadmanager::clock
