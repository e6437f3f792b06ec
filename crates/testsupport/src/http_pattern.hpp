#pragma once

#include <cstdint>
#include <string_view>

// The generated body: the same bytes for every server and test, sent from one shared table.
namespace jvr_test::http_pattern {

// A prime, so that no split of a body into power-of-two or evenly sized parts lines up with it.
inline constexpr std::uint64_t kPeriod = 1048573;

// Pattern bytes from offset on: a few MiB of them, contiguous.
std::string_view window(std::uint64_t offset);
void fill(char* out, std::uint64_t offset, std::uint64_t length);

}  // namespace jvr_test::http_pattern
