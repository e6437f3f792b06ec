#pragma once
// Cookies without a cookie store: what answers set goes into the Cookie header of the download's
// own header set, which then follows it from address to address.

#include <span>
#include <string>
#include <vector>

#include "jvr_engine/http/headers.hpp"

namespace jvr_engine::download {

// Appends the name=value texts to the Cookie header, dropping older pairs of the same names.
// A result that is no valid header value leaves the headers as they were.
void add_cookies(http::Headers& headers, std::span<const std::string> cookies);

// The name=value pairs of an answer's Set-Cookie headers, in order, without their attributes.
std::vector<std::string> set_cookies(const http::Headers& answer);

}  // namespace jvr_engine::download
