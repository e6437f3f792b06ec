#include "skerrydownloadmanager/renderer/start.hpp"

#include <atomic>

namespace skerrydownloadmanager::renderer {
namespace {

// Ticks of the steady clock, 0 before the start was noted.
std::atomic<std::chrono::steady_clock::rep> start_ticks{0};

}  // namespace

void mark_start() {
  auto expected = std::chrono::steady_clock::rep{0};
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  start_ticks.compare_exchange_strong(expected, now == 0 ? 1 : now);
}

std::optional<std::chrono::steady_clock::time_point> started_at() {
  const auto ticks = start_ticks.load();
  if (ticks == 0) return std::nullopt;
  return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(ticks));
}

}  // namespace skerrydownloadmanager::renderer
