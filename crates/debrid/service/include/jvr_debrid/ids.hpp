#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "jvr_debrid/fault.hpp"

namespace jvr_debrid {

// Wall-clock seconds since 1970-01-01 00:00 UTC; 0 before that.
std::uint64_t now_unix();

// An id a service gave, when it can go into a request path or form as it is: ASCII letters,
// digits, "-" and "_", at least one.
std::expected<std::string, Fault> plain_id(std::string_view text);

}  // namespace jvr_debrid
