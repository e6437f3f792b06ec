#pragma once
// The controller's own log, and the log it gives the desktop services.

#include "jvr_crash/logs/logs.hpp"
#include "jvr_platform/desktop_log.hpp"

namespace skerrydownloadmanager::app {

inline spdlog::logger& log() {
  return jvr_crash::logs::logger("skerrydownloadmanager::app");
}

// The services retry on timers, so each is given a log of its own that tells a repeated
// warning once.
inline jvr_platform::Log desktop_log() {
  return jvr_platform::without_repeats([](jvr_platform::LogLevel level, std::string_view text) {
    if (level == jvr_platform::LogLevel::Warning)
      log().warn("{}", text);
    else
      log().info("{}", text);
  });
}

}  // namespace skerrydownloadmanager::app
