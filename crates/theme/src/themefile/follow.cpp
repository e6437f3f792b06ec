// The pywal file the current theme follows: written on the UI thread, read by the watcher.

#include <mutex>

#include "skerrydownloadmanager/theme/themefile.hpp"

namespace skerrydownloadmanager::themefile {

namespace {

struct Slot {
  std::mutex mutex;
  std::optional<Followed> followed;
};

Slot& slot() {
  static Slot s;
  return s;
}

}  // namespace

void follow_pywal(std::optional<Followed> followed) {
  std::lock_guard lock(slot().mutex);
  slot().followed = std::move(followed);
}

std::optional<Followed> following_pywal() {
  std::lock_guard lock(slot().mutex);
  return slot().followed;
}

void pywal_seen_as(std::optional<Stamp> stamp) {
  std::lock_guard lock(slot().mutex);
  if (slot().followed) slot().followed->stamp = stamp;
}

}  // namespace skerrydownloadmanager::themefile
