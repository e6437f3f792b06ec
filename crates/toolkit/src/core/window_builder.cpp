/*
 * Provides the builder that carries the application id, and the offscreen switch.
 */
#include <cstdlib>
#include <string_view>

#include "jvr_toolkit/viewport.hpp"

namespace tk {

ViewportBuilder window_builder() {
  ViewportBuilder b;
  b.app_id = "skerrydownloadmanager";
  return b;
}

bool offscreen() {
  // Read once, on the first call; only exactly 1 turns it on.
  static const bool on = [] {
    const char* v = std::getenv("JVR_OFFSCREEN");
    return v && std::string_view(v) == "1";
  }();
  return on;
}

}  // namespace tk
