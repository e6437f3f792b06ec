#pragma once
// What the Scheduler window hands the controller in a frame, and the item merge that keeps the
// window's queues and the controller's in step.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "skerrydownloadmanager/queue/queue.hpp"

namespace skerrydownloadmanager::scheduler {

// The four download-limit settings, compared as a whole.
struct Limits {
  std::uint32_t limits_mb = 200;
  std::uint32_t limits_hours = 5;
  bool limits_on = false;
  bool limits_warn = true;

  bool operator==(const Limits&) const = default;
};

// Where an edited queue came from: the key of the controller's queue the window copied, and the
// ids of that queue the window saw last.
struct Origin {
  std::uint64_t key = 0;
  std::vector<std::uint64_t> seen;

  bool operator==(const Origin&) const = default;
};

// One queue of an apply; a queue made in the window has no origin.
struct Edited {
  queue::Queue queue;
  std::optional<Origin> from;

  bool operator==(const Edited&) const = default;
};

struct Action {
  struct Apply {
    std::vector<Edited> queues;
    Limits limits;
    // The keys of every controller queue the window copied: one of them missing from `queues`
    // was deleted in the window, and a controller queue with another key is kept as it is.
    std::vector<std::uint64_t> held;
    bool operator==(const Apply&) const = default;
  };
  struct Start {
    std::string name;
    bool operator==(const Start&) const = default;
  };
  struct Stop {
    std::string name;
    bool operator==(const Stop&) const = default;
  };

  std::variant<Apply, Start, Stop> value;

  bool operator==(const Action&) const = default;
};

// The three-way merge of a queue's ids: the edited order with the ids removed elsewhere since
// `base` left out, then the ids added elsewhere since `base`, in their current order.
std::vector<std::uint64_t> merge_items(std::span<const std::uint64_t> base,
                                       std::span<const std::uint64_t> edited,
                                       std::span<const std::uint64_t> current);

}  // namespace skerrydownloadmanager::scheduler
