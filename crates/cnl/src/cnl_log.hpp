/*
 * Gives the receiver's sources their logger, looked up by name.
 */
#pragma once

#include "jvr_crash/logs/logs.hpp"

namespace jvr_cnl {

inline spdlog::logger& cnl_log() {
  return jvr_crash::logs::logger("jvr_cnl");
}

}  // namespace jvr_cnl
