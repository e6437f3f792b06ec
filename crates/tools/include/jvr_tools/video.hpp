#pragma once
// The video choices the controller publishes for the video jobs.

namespace jvr_tools::video {

// Whether video jobs split videos into their chapters.
bool chapters();
void set_chapters(bool on);

}  // namespace jvr_tools::video
