#pragma once
// The repair of a format whose extension names a web page or a server script rather than what
// the format holds.

#include <nlohmann/json_fwd.hpp>

namespace jvr_tools::resolve {

// Changes "ext" of one JSON object of yt-dlp's record in place; whether it changed. Anything
// not an object, or with an acceptable "ext", stays as it is.
bool retype(nlohmann::json& format);

}  // namespace jvr_tools::resolve
