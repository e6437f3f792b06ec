#pragma once
// Received bytes passing a run's speed limiters. Include only in asynchronous code.

#include <asio/awaitable.hpp>
#include <cstdint>
#include <expected>

#include "jvr_engine/download/error.hpp"
#include "jvr_engine/limiter/limiter.hpp"

namespace jvr_engine::download {

// Books n bytes with both limiters when both let them through now, and nothing otherwise: the
// common case without a coroutine of its own.
bool passes_at_once(limiter::Limiter& own, limiter::Limiter* global, std::uint64_t n);

// Books n bytes with the run's own limiter, then with the global one when there is one, waiting
// while either is in debt; a wait gives way to the awaiting coroutine's cancellation (Cancelled).
// Without a debt nothing waits and nothing is allocated.
asio::awaitable<std::expected<void, Error>> pass_limiters(limiter::Limiter& own,
                                                          limiter::Limiter* global,
                                                          std::uint64_t n);

}  // namespace jvr_engine::download
