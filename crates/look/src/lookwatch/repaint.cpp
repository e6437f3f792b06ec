/*
 * Keeps the repaint handle of the context last given to `window`, behind a mutex, so that watcher
 * threads can request frames.
 */
#include "lookwatch/internal.hpp"

#include <mutex>

#include "skerrydownloadmanager/lookwatch/lookwatch.hpp"

namespace skerrydownloadmanager::lookwatch {
namespace {

struct Registered {
  std::mutex mutex;
  tk::RepaintHandle handle;
};

Registered& registered() {
  static Registered r;
  return r;
}

}  // namespace

void window(const tk::Context& context) {
  auto& r = registered();
  std::lock_guard lock(r.mutex);
  r.handle = context.repaint_handle();
}

void keep_registration() {
  (void)registered();
}

void ask_repaint() {
  auto& r = registered();
  tk::RepaintHandle handle;
  {
    // Copied out so that `request()` runs without the lock and cannot hold up `window`.
    std::lock_guard lock(r.mutex);
    handle = r.handle;
  }
  handle.request();
}

}  // namespace skerrydownloadmanager::lookwatch
