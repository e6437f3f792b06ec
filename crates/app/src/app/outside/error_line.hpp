#pragma once
// The channel's failure answer as one line.

#include <string>
#include <utility>

#include "jvr_ipc/api.hpp"

namespace skerrydownloadmanager::app {

inline std::string error_line(std::string error, std::string code = {}) {
  return jvr_ipc::api::line(jvr_ipc::api::ErrorAnswer{std::move(error), std::move(code)});
}

}  // namespace skerrydownloadmanager::app
