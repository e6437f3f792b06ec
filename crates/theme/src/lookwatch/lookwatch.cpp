// The system look as last read. Until a watcher publishes readings, the first reader waits
// its while and everyone gets the empty look.

#include "skerrydownloadmanager/theme/lookwatch.hpp"

namespace skerrydownloadmanager::lookwatch {

void Reading::publish(const SystemLook& look) {
  {
    std::lock_guard lock(mutex_);
    latest_ = look;
  }
  arrived_.notify_all();
}

SystemLook Reading::get(std::chrono::milliseconds first_wait) {
  std::unique_lock lock(mutex_);
  if (!waited_) {
    waited_ = true;
    arrived_.wait_for(lock, first_wait, [&] { return latest_.has_value(); });
  }
  return latest_.value_or(SystemLook{});
}

Reading& reading() {
  static Reading r;
  return r;
}

SystemLook system() {
  return reading().get(kFirstWait);
}

}  // namespace skerrydownloadmanager::lookwatch
