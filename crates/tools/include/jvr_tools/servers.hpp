#pragma once
// The readings of yt-dlp's errors that the look-ups and the video jobs reroute by.

#include <string_view>

namespace jvr_tools::servers {

// Whether yt-dlp says the requested format is not available.
bool format_unavailable(std::string_view text);

}  // namespace jvr_tools::servers
