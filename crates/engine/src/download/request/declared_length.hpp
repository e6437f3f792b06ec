#pragma once
// Whether the length an answer declares can be trusted at all.

#include <optional>
#include <string>

#include "jvr_engine/http/headers.hpp"

namespace jvr_engine::download {

// The user sentence when the answer's Content-Length is unusable: a value that is not a 64-bit
// byte count, or values that disagree. A chunked answer's lengths are not read. None when the
// answer declares no length or one it can keep.
std::optional<std::string> unusable_length(const http::Headers& headers);

}  // namespace jvr_engine::download
