#pragma once
// What a progress window's action does. Apart from `App`, so that only the sources that take
// the window's actions name them and a change of the actions rebuilds those alone.

#include <cstdint>

#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/progress/action.hpp"

namespace skerrydownloadmanager::app {

// Pauses, resumes or cancels the download, sets its limits, its chosen files or the name it takes
// when complete, or closes or hides its progress window.
void apply_progress(App& app, std::uint64_t id, progress::Action action);

}  // namespace skerrydownloadmanager::app
