/*
 * Gives the crash window's code one logger under its own name.
 */
#pragma once

#include "jvr_crash/logs/logs.hpp"

namespace skerrydownloadmanager::crashui {

inline spdlog::logger& log() {
  return jvr_crash::logs::logger("skerrydownloadmanager::crashui");
}

}  // namespace skerrydownloadmanager::crashui
