#include "app/frame/limit_split.hpp"

#include <algorithm>
#include <cmath>

namespace skerrydownloadmanager::app::limit_split {
namespace {

// A side whose partner uses less than this share of its half may take what is left.
constexpr double kBusyShare = 0.85;

std::uint64_t at_least_floor(std::uint64_t cap) {
  return cap <= kFloor ? kFloor : cap;
}

// Half of the limit, or what the other side leaves when it is not using its half.
std::uint64_t share(std::uint64_t limit, double other_rate) {
  const std::uint64_t half = limit / 2;
  const double other = std::max(other_rate, 0.0);
  if (other >= kBusyShare * static_cast<double>(half)) return half;
  const double left = std::max(static_cast<double>(limit) - other, 0.0);
  return std::max(half, static_cast<std::uint64_t>(left));
}

}  // namespace

double smoothed(double speed, double sample, double dt) {
  if (!(dt > 0)) return speed;
  return speed + (sample - speed) * (1.0 - std::exp(-0.5 * dt));
}

std::uint64_t torrent_cap(std::uint64_t limit, double transfer_rate) {
  // Steps of an eighth keep the torrent session from being told a new cap every frame.
  const std::uint64_t step = std::max<std::uint64_t>(limit / 8, 1);
  const std::uint64_t cap = at_least_floor(share(limit, transfer_rate));
  return at_least_floor(cap / step * step);
}

std::uint64_t transfer_cap(std::uint64_t limit, double torrent_rate) {
  return at_least_floor(share(limit, torrent_rate));
}

bool cap_moves(std::optional<std::uint64_t> next, std::optional<std::uint64_t> current,
               Clock::time_point since, Clock::time_point now) {
  if (next && current) {
    if (*next < *current) return true;
    if (*next == *current) return false;
    return std::chrono::floor<std::chrono::seconds>(now - since) > std::chrono::seconds(2);
  }
  return next.has_value() != current.has_value();
}

}  // namespace skerrydownloadmanager::app::limit_split
