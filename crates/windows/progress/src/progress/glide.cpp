/*
 * Smooths a download's byte counts for drawing: each call takes the newest total and pieces and
 * returns figures part-way between those last shown and the new ones. The first call and a
 * completed download jump straight to the given values, while a change starts a new glide from
 * whatever is on show at that moment. The object keeps the state of one glide between calls, so
 * the time passed in, in seconds, must not run backwards.
 */
#include "skerrydownloadmanager/progress/glide.hpp"

#include <algorithm>

namespace skerrydownloadmanager::progress {
namespace {

constexpr double kShortest = 0.05;
constexpr double kLongest = 0.5;
constexpr double kStretch = 1.25;
constexpr double kRateShown = 1.0;  // seconds after a change that its rate still shows

}  // namespace

Glide::Shown Glide::step(double now, std::uint64_t total,
                         const std::vector<std::pair<std::uint64_t, std::uint64_t>>& pieces,
                         bool complete) {
  auto at = [&] { return duration <= 0 ? 1.0 : std::clamp((now - start) / duration, 0.0, 1.0); };
  auto length = [&](std::size_t i, double t) {
    const double target = static_cast<double>(targets[i].second);
    return from[i].second + (target - from[i].second) * t;
  };
  if (complete || !started) {
    started = true;
    start = now;
    duration = 0;
    rate = 0;
    from_total = static_cast<double>(total);
    target_total = total;
    targets = pieces;
    from.clear();
    for (const auto& [s, len] : pieces)
      from.emplace_back(s, static_cast<double>(len));
  } else if (total != target_total || pieces != targets) {
    // Worked out from the old start and targets, before these are overwritten below; the figures
    // would jump otherwise.
    const double t = at();
    std::vector<Piece> next;
    for (const auto& [s, len] : pieces) {
      double begin = 0;
      // Pieces are matched by their start offset; one with a new start grows from zero.
      for (std::size_t i = 0; i < targets.size() && i < from.size(); ++i)
        if (targets[i].first == s) {
          begin = length(i, t);
          break;
        }
      next.emplace_back(s, std::min(begin, static_cast<double>(len)));
    }
    const double shown_total = from_total + (static_cast<double>(target_total) - from_total) * t;
    from_total = std::min(shown_total, static_cast<double>(total));
    // A change 0.2 s after the last one glides for 0.25 s, so steady changes tend to arrive before
    // the glide has stopped.
    duration = std::clamp((now - start) * kStretch, kShortest, kLongest);
    rate = (static_cast<double>(total) - from_total) / duration;
    start = now;
    target_total = total;
    targets = pieces;
    from = std::move(next);
  }
  const double t = at();
  Shown shown;
  for (std::size_t i = 0; i < targets.size() && i < from.size(); ++i)
    shown.pieces.emplace_back(targets[i].first, length(i, t));
  shown.total = from_total + (static_cast<double>(target_total) - from_total) * t;
  shown.rate = t < 1 || now - start < kRateShown ? rate : 0;
  return shown;
}

}  // namespace skerrydownloadmanager::progress
