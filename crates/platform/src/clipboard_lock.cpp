#include "jvr_platform/clipboard_lock.hpp"

namespace jvr_platform {

std::unique_lock<std::mutex> clipboard_lock() {
  static std::mutex lock;
  return std::unique_lock(lock, std::try_to_lock);
}

}  // namespace jvr_platform
