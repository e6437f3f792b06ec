#pragma once
// The list view chosen in the category tree, and the window-system choice: two small values
// that only the settings keep.

#include <cstdint>
#include <optional>
#include <variant>

#include "skerrydownloadmanager/settings/neighbours.hpp"

namespace skerrydownloadmanager::app {

struct View {
  struct All {
    bool operator==(const All&) const = default;
  };
  struct Cat {
    model::Category category;
    bool operator==(const Cat&) const = default;
  };
  // No category selects the whole branch.
  struct Unfinished {
    std::optional<model::Category> category;
    bool operator==(const Unfinished&) const = default;
  };
  struct Finished {
    std::optional<model::Category> category;
    bool operator==(const Finished&) const = default;
  };
  struct Queue {
    std::uint64_t id = 0;
    bool operator==(const Queue&) const = default;
  };

  std::variant<All, Cat, Unfinished, Finished, Queue> value;

  bool operator==(const View&) const = default;
};

}  // namespace skerrydownloadmanager::app

namespace skerrydownloadmanager::settings {

// Stored and written back unchanged; nothing acts on it.
enum class WindowSystemPick : std::uint8_t { X11, Wayland };

}  // namespace skerrydownloadmanager::settings
