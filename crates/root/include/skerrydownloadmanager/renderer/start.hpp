#pragma once
// The instant the program started, which the renderer's first-frame clock measures from.

#include <chrono>
#include <optional>

namespace skerrydownloadmanager::renderer {

// Notes the start instant; only the first call counts.
void mark_start();
std::optional<std::chrono::steady_clock::time_point> started_at();

}  // namespace skerrydownloadmanager::renderer
