#pragma once
// The asynchronous side of the limiter; brings Asio with it.

#include <asio/awaitable.hpp>
#include <cstdint>

#include "jvr_engine/limiter/limiter.hpp"

namespace jvr_engine::limiter {

// Returns once the n bytes may pass. Sleeps for the computed time and wakes early only when the
// rate changes. A cancelled wait ends at once by throwing asio's operation_aborted, as every
// sleep of the runtime does; the booked bytes stay booked, since they were received.
asio::awaitable<void> acquire(Limiter& limiter, std::uint64_t n);

}  // namespace jvr_engine::limiter
