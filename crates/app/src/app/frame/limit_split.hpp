#pragma once
// How the global limit is shared between the torrent session and the transfers: pure rules,
// so that the frame step only feeds them what it measured.

#include <chrono>
#include <cstdint>
#include <optional>

namespace skerrydownloadmanager::app::limit_split {

using Clock = std::chrono::steady_clock;

// The smallest cap either side is given, in bytes per second.
inline constexpr std::uint64_t kFloor = 1024;

// A speed smoothed towards `sample` over `dt` seconds (a half-second time constant); a dt
// that is not positive leaves it.
double smoothed(double speed, double sample, double dt);

// The torrent session's cap under a global limit of `limit` while transfers run at
// `transfer_rate`: at least half, a multiple of an eighth of the limit, never below kFloor.
std::uint64_t torrent_cap(std::uint64_t limit, double transfer_rate);

// The transfers' cap under `limit` while torrents run at `torrent_rate`.
std::uint64_t transfer_cap(std::uint64_t limit, double torrent_rate);

// Whether a torrent cap moves from `current` (set at `since`) to `next` now: a lower one at
// once, a higher one only once the current one is more than two whole seconds old.
bool cap_moves(std::optional<std::uint64_t> next, std::optional<std::uint64_t> current,
               Clock::time_point since, Clock::time_point now);

}  // namespace skerrydownloadmanager::app::limit_split
