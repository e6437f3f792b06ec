#pragma once
// The few answer headers the request code reads as text.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "jvr_engine/http/headers.hpp"

namespace jvr_engine::http {

// A header's number: digits only, with at most one leading "+".
std::optional<std::uint64_t> whole_number(std::string_view text);

// The first value of the header when it is plain visible ASCII (TAB and space allowed).
std::optional<std::string_view> header_str(const Headers& headers, std::string_view name);

// The first value as UTF-8 text: as it stands when it is valid UTF-8, else read as ISO-8859-1.
std::optional<std::string> header_text(const Headers& headers, std::string_view name);

// How long Retry-After asks to wait, as seconds or as an HTTP date measured from `now`; zero for
// a date already past.
std::optional<std::chrono::milliseconds> retry_after(const Headers& headers,
                                                     std::chrono::system_clock::time_point now);
std::optional<std::chrono::milliseconds> retry_after(const Headers& headers);

}  // namespace jvr_engine::http
