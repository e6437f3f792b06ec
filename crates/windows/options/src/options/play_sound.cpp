#include "jvr_platform/process.hpp"
#include "skerrydownloadmanager/options/sound.hpp"
#include "skerrydownloadmanager/root/offscreen.hpp"

namespace skerrydownloadmanager::options {

void play_sound(const std::string& path) {
  if (offscreen() || path.empty()) return;
  // The path is one argument, never part of a shell line; the player is nobody's child.
  if (!jvr_platform::start_detached({"paplay", path}))
    (void)jvr_platform::start_detached({"aplay", path});
}

}  // namespace skerrydownloadmanager::options
