#pragma once
// The video route of a start: yt-dlp runs the row as a video job.

#include <cstdint>

namespace skerrydownloadmanager::app {

class App;
void start_video(App& app, std::uint64_t id, bool show);
// The gallery route: gallery-dl, or the engine from its listing, saves the gallery's files.
void start_gallery(App& app, std::uint64_t id, bool show);
// After a row started under a global limit: the helper jobs whose share of it dropped below
// what they were started with start again with the new share.
void reshare_global_limit(App& app, std::uint64_t id);

}  // namespace skerrydownloadmanager::app
