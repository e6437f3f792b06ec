#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace jvr_engine::http {

// The standard reason phrase of a status code; empty for a code that has none.
std::string_view reason(std::uint16_t code);

// "404 Not Found"; the number alone for a code without a standard phrase.
std::string status_text(std::uint16_t code);

}  // namespace jvr_engine::http
