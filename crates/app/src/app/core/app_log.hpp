#pragma once
// The controller's own log.

#include "jvr_crash/logs/logs.hpp"

namespace skerrydownloadmanager::app {

inline spdlog::logger& log() {
  return jvr_crash::logs::logger("skerrydownloadmanager::app");
}

}  // namespace skerrydownloadmanager::app
