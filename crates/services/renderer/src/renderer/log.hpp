/*
 * Gives the renderer's sources their logger, fetched by a fixed name on each call.
 */
#pragma once

#include "jvr_crash/logs/logs.hpp"

namespace skerrydownloadmanager::renderer {

inline spdlog::logger& log() {
  return jvr_crash::logs::logger("skerrydownloadmanager::renderer");
}

}  // namespace skerrydownloadmanager::renderer
