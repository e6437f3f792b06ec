/*
 * Keeps the process-wide automatic agent behind a reader-writer lock; until set_automatic() stores
 * one, automatic() estimates it afresh on each call.
 */
#include "jvr_engine/agent/automatic.hpp"

#include <mutex>
#include <utility>

#include "jvr_engine/agent/clock.hpp"

namespace jvr_engine::agent {

// Constant-initialised, so options made during static initialisation find it ready.
constinit AutomaticSlot AUTOMATIC;

std::optional<Automatic> AutomaticSlot::get() const {
  std::shared_lock guard(lock_);
  return value_;
}

void AutomaticSlot::replace(Automatic value) {
  std::unique_lock guard(lock_);
  value_ = std::move(value);
}

void set_automatic(const std::optional<Found>& found) {
  AUTOMATIC.replace(Automatic{user_agent(found, now_unix()), label(found)});
}

std::string automatic() {
  // get() returned a copy, so moving out of it leaves the shared slot intact.
  if (auto stored = AUTOMATIC.get()) return std::move(stored->agent);
  return user_agent(std::nullopt, now_unix());
}

}  // namespace jvr_engine::agent
