#pragma once
// The bar's glide between two progress copies: the shown figures ease towards the newest ones
// over a time that follows how often they arrive, so the bar moves smoothly.

#include <cstdint>
#include <utility>
#include <vector>

namespace skerrydownloadmanager::progress {

// A segment: its start and its length done, in bytes.
using Piece = std::pair<std::uint64_t, double>;

struct Glide {
  bool started = false;
  double start = 0;     // seconds, of the last change
  double duration = 0;  // seconds
  double rate = 0;      // bytes per second the shown total rises at
  double from_total = 0;
  std::uint64_t target_total = 0;
  std::vector<Piece> from;  // the shown lengths at the last change
  std::vector<std::pair<std::uint64_t, std::uint64_t>> targets;

  struct Shown {
    std::vector<Piece> pieces;
    double total = 0;
    double rate = 0;  // 0 once the glide is over
  };
  // Takes the newest figures at `now` (seconds); `complete` shows them at once.
  Shown step(double now, std::uint64_t total,
             const std::vector<std::pair<std::uint64_t, std::uint64_t>>& pieces, bool complete);
};

}  // namespace skerrydownloadmanager::progress
