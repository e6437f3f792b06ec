#pragma once
// The video route of a start: yt-dlp runs the row as a video job.

#include <cstdint>

namespace skerrydownloadmanager::app {

class App;
void start_video(App& app, std::uint64_t id, bool show);

}  // namespace skerrydownloadmanager::app
