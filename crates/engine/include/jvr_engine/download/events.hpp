#pragma once
// Events of a run that a caller may show beside its own lines.

#include <string_view>

namespace jvr_engine::download {

// A resumed download whose server serves the file only whole: what is on disk is given up and
// the file fetched again from its first byte.
inline constexpr std::string_view kStartingOver =
    "The server sends no parts of the file: starting over from the first byte";

}  // namespace jvr_engine::download
