#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <stop_token>

#include "jvr_engine/verify/hash.hpp"
#include "jvr_platform/io_error.hpp"

namespace jvr_engine::verify {

inline constexpr std::size_t kChunk = 1'048'576;

// digest_counted that also looks at `stop` after each chunk and gives up with
// operation_canceled once it is requested. Blocking, on a thread of its own: a token, not a slot.
std::expected<Hash, jvr_platform::IoError> digest_until(const std::filesystem::path& path,
                                                        Algo algo,
                                                        std::atomic<std::uint64_t>& counter,
                                                        std::stop_token stop);

}  // namespace jvr_engine::verify
