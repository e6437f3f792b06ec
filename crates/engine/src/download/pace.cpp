/*
 * Keeps the time a download was held up apart from the rest of its time.
 */
#include "jvr_engine/download/pace.hpp"

#include <mutex>

#include "jvr_engine/download/shared.hpp"

namespace jvr_engine::download {

void Pace::hold_up(Shared& shared, Clock::duration d) {
  using namespace std::chrono_literals;
  waited += d;
  // Shorter holds count in waited but leave last_wait alone.
  if (d < 50ms) return;
  const auto now = Clock::now();
  std::lock_guard lock(shared.wait_lock);
  shared.last_wait = now;
}

Pace::Clock::duration Pace::on_net(Clock::time_point now) const {
  const auto elapsed = now - start;
  // 3 s waited in 2 s elapsed gives zero.
  if (waited > elapsed) return Clock::duration::zero();
  return elapsed - waited;
}

}  // namespace jvr_engine::download
