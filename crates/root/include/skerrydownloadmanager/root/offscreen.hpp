#pragma once
// The off-screen test mode: windows far off the screen, clipboard writes only logged.

#include <optional>
#include <string_view>

namespace skerrydownloadmanager {

struct Position {
  float x = 0;
  float y = 0;

  bool operator==(const Position&) const = default;
};

// On exactly when JVR_OFFSCREEN is "1"; read once, then fixed for the process.
bool offscreen();

// Where windows open in the off-screen mode: JVR_OFFSCREEN_AT as "x,y", else (-20000, -20000).
Position offscreen_at();

namespace detail {
bool offscreen_of(std::optional<std::string_view> value);
Position offscreen_at_of(std::optional<std::string_view> value);
}  // namespace detail

}  // namespace skerrydownloadmanager
