#include "jvr_engine/limiter/acquire.hpp"

#include <asio/this_coro.hpp>

#include "limiter/notify.hpp"

namespace jvr_engine::limiter {

asio::awaitable<void> acquire(Limiter& limiter, std::uint64_t n) {
  const std::optional<Wait> wait = limiter.take(n);
  if (!wait) co_return;
  Notify::Waiter waiter(limiter.notify(), co_await asio::this_coro::executor);
  for (;;) {
    waiter.enable();
    const std::optional<Clock::duration> d = limiter.left(*wait);
    if (!d) co_return;
    co_await waiter.sleep(*d);
  }
}

}  // namespace jvr_engine::limiter
