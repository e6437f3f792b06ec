#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "jvr_engine/download/error.hpp"
#include "jvr_engine/download/options.hpp"

namespace jvr_engine::download {

// The pause before attempt number `attempt`: a server's own wait when it throttled us (at most
// 300 s); none before the second attempt; then retry_base doubling per attempt, at most 30 s.
std::optional<std::chrono::milliseconds> retry_wait(const Options& options, std::uint32_t attempt,
                                                    const Error& error);

}  // namespace jvr_engine::download
