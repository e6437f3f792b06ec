#pragma once
// The steps of the master playlist reader that need no network.

#include <optional>
#include <string_view>

#include "jvr_tools/manifest/read.hpp"

namespace jvr_tools::manifest {

// The whole seconds of a finished, unprotected media playlist; none for anything else.
std::optional<double> media_duration(std::string_view body);
// The video of the master's formats, worst first; none when its best formats a height are not
// interchangeable.
std::optional<resolve::Video> video_of(const Master& master, double duration);
// Whether a body reads as a master playlist the reader takes on.
bool master_text(std::string_view body);

}  // namespace jvr_tools::manifest
