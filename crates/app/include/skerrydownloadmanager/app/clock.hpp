#pragma once
// The controller's clock for moments within a run.

#include <chrono>

namespace skerrydownloadmanager::app {

using Clock = std::chrono::steady_clock;

}  // namespace skerrydownloadmanager::app
