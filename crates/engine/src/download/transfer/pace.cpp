/*
 * Adds up a request's hold-ups and subtracts them from its elapsed time: 10 s with 3 s held up
 * gives 7 s.
 */
#include "download/transfer/pace.hpp"

#include <mutex>

#include "jvr_engine/download/shared.hpp"

namespace jvr_engine::download {

void Pace::hold_up(Shared& shared, Clock::duration d, Clock::time_point now) {
  waited += d;
  // Shorter hold-ups still count in waited.
  if (d >= std::chrono::milliseconds(50)) {
    shared.set_last_wait(now);
  }
}

Pace::Clock::duration Pace::on_net(Clock::time_point now) const {
  const Clock::duration elapsed = now - start;
  return elapsed > waited ? elapsed - waited : Clock::duration::zero();
}

}  // namespace jvr_engine::download
