#pragma once

#include <expected>
#include <span>
#include <string>

#include "jvr_engine/http/headers.hpp"

namespace jvr_cli {

// "Name: value" texts to headers, a later name replacing an earlier value. The error is the
// sentence for the first text that is no header.
std::expected<jvr_engine::http::Headers, std::string> parse_headers(
    std::span<const std::string> texts);

}  // namespace jvr_cli
