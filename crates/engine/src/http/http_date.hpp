#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace jvr_engine::http {

// An HTTP date in any of its three forms ("Sun, 06 Nov 1994 08:49:37 GMT", the obsolete
// "Sunday, 06-Nov-94 08:49:37 GMT" and "Sun Nov  6 08:49:37 1994"); none for anything else,
// including a weekday that does not match the date.
std::optional<std::chrono::sys_seconds> parse_http_date(std::string_view text);

// The time in the first form: "Sun, 06 Nov 1994 08:49:37 GMT".
std::string http_date_text(std::chrono::sys_seconds time);

}  // namespace jvr_engine::http
