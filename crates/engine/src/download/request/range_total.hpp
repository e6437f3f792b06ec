#pragma once
// The size a ranged probe's answer gives for the whole file.

#include <cstdint>
#include <expected>
#include <optional>

#include "jvr_engine/failure/error.hpp"
#include "jvr_engine/http/headers.hpp"

namespace jvr_engine::download {

// The total of "bytes first-last/total"; "*" as the total gives none.
std::expected<std::optional<std::uint64_t>, failure::Error> range_total(
    const http::Headers& headers);

}  // namespace jvr_engine::download
