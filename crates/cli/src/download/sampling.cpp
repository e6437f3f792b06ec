/*
 * Smooths a download's speed from sample to sample and tells which run states still count as
 * running.
 */
#include "jvr_cli/download/sampling.hpp"

#include <algorithm>

namespace jvr_cli {

using Clock = std::chrono::steady_clock;
using jvr_engine::download::RunState;

double SpeedMeter::sample(Clock::time_point now, std::uint64_t downloaded, bool transferring) {
  // Here the sample only sets the baseline, so bytes counted before the transfer began do not show
  // up as speed.
  if (!transferring || !counting_) {
    counting_ = transferring;
    then_ = now;
    bytes_then_ = downloaded;
    return smoothed_;
  }
  // The floor of one millisecond keeps two samples at the same instant from dividing by zero.
  const double dt = std::max(std::chrono::duration<double>(now - then_).count(), 0.001);
  // A count that went back gives 0; the unsigned difference would wrap to a huge number.
  const std::uint64_t added = downloaded > bytes_then_ ? downloaded - bytes_then_ : 0;
  const double instant = static_cast<double>(added) / dt;
  // 100 followed by an instant 200 gives 0.7 * 100 + 0.3 * 200 = 130.
  smoothed_ = smoothed_ == 0.0 ? instant : 0.7 * smoothed_ + 0.3 * instant;
  then_ = now;
  bytes_then_ = downloaded;
  return smoothed_;
}

bool still_running(RunState state) {
  return state == RunState::Starting || state == RunState::Downloading ||
         state == RunState::Finishing;
}

}  // namespace jvr_cli
