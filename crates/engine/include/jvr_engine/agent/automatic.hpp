#pragma once
// The process-wide default User-Agent: the default browser's agent once the start-up probe has
// found it, an estimated current Chrome before.

#include <optional>
#include <shared_mutex>
#include <string>

#include "jvr_engine/agent/agent.hpp"

namespace jvr_engine::agent {

struct Automatic {
  std::string agent;
  // The browser and its version for display; none when no known browser was found.
  std::optional<std::string> label;

  bool operator==(const Automatic&) const = default;
};

class AutomaticSlot {
 public:
  AutomaticSlot() = default;
  AutomaticSlot(const AutomaticSlot&) = delete;
  AutomaticSlot& operator=(const AutomaticSlot&) = delete;

  // None until the probe has answered.
  std::optional<Automatic> get() const;
  void replace(Automatic value);

 private:
  mutable std::shared_mutex lock_;
  std::optional<Automatic> value_;
};

extern AutomaticSlot AUTOMATIC;

// Stores the agent and label for what the probe found, at the current time.
void set_automatic(const std::optional<Found>& found);

// The stored agent, else the estimate for this moment (which is not stored).
std::string automatic();

}  // namespace jvr_engine::agent
