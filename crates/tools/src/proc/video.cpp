/*
 * Holds one process-wide switch, on at start, in an atomic so threads may read and set it.
 */
#include <atomic>

#include "jvr_tools/video.hpp"

namespace jvr_tools::video {
namespace {

std::atomic<bool>& chapters_flag() {
  static std::atomic<bool> on{true};
  return on;
}

}  // namespace

bool chapters() {
  return chapters_flag().load();
}
void set_chapters(bool on) {
  chapters_flag().store(on);
}

}  // namespace jvr_tools::video
