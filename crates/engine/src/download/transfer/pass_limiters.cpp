/*
 * Books received bytes with a run's own limiter and an optional global one. The quick path books
 * with both or neither, while the coroutine takes them in turn and waits where one is in debt.
 */
#include "download/transfer/pass_limiters.hpp"

#include "download/cancellable.hpp"
#include "jvr_engine/limiter/acquire.hpp"

namespace jvr_engine::download {
namespace {

// Books n bytes when the limiter lets them through at once; otherwise books nothing.
bool passes_now(limiter::Limiter& limiter, std::uint64_t n) {
  // A take that reports a debt has booked the bytes all the same, hence the refund.
  if (!limiter.take(n)) return true;
  limiter.refund(n);
  return false;
}

asio::awaitable<std::expected<bool, Error>> take(limiter::Limiter& limiter, std::uint64_t n) {
  co_await limiter::acquire(limiter, n);
  co_return true;
}

}  // namespace

bool passes_at_once(limiter::Limiter& own, limiter::Limiter* global, std::uint64_t n) {
  if (!passes_now(own, n)) return false;
  if (global == nullptr || passes_now(*global, n)) return true;
  // The own limiter has already booked n here, so it is given back to keep a false result free of
  // bookings.
  own.refund(n);
  return false;
}

asio::awaitable<std::expected<void, Error>> pass_limiters(limiter::Limiter& own,
                                                          limiter::Limiter* global,
                                                          std::uint64_t n) {
  limiter::Limiter* const limiters[] = {&own, global};
  for (limiter::Limiter* limiter : limiters) {
    // A limiter that passes has booked n already; one that does not has booked nothing, so the
    // waiting take books n just once.
    if (limiter == nullptr || passes_now(*limiter, n)) continue;
    auto taking = take(*limiter, n);
    auto giving_way = or_cancelled(std::move(taking));
    auto taken = co_await std::move(giving_way);
    if (!taken) co_return std::unexpected(std::move(taken.error()));
  }
  co_return std::expected<void, Error>();
}

}  // namespace jvr_engine::download
