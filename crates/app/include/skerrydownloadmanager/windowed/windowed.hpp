#pragma once
// The program with its main window: the start-up after the hand-over, the window's
// description and the runs of the toolkit.

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "jvr_toolkit/viewport.hpp"
#include "skerrydownloadmanager/windowed/title.hpp"

namespace skerrydownloadmanager::windowed {

inline constexpr tk::Vec2 kDefaultSize{930, 470};
inline constexpr tk::Vec2 kMinimumSize{600, 300};

struct Geometry {
  std::optional<tk::Pos2> position;
  tk::Vec2 inner_size;
  bool operator==(const Geometry&) const = default;
};

// The saved window (x, y, width, height in points) when it is usable, else the default size
// times the start-up scale, placed by the window manager.
Geometry geometry(const std::optional<std::array<std::int32_t, 4>>& saved, bool forced_zoom,
                  bool offscreen, float scale, const std::function<bool(int, int)>& on_monitor);

struct Description {
  tk::ViewportBuilder builder;
  bool maximized = false;
};
Description describe(const Geometry& geometry, float scale, bool maximized_setting, bool offscreen,
                     bool hidden);

// The one line to tell when the arguments hold one the program does not take, saying what it
// takes; none when it takes them all. Nothing else may start then.
std::optional<std::string> refused_argument(std::span<const std::string> args);

// Runs the windowed program; `args` are the arguments after the program path. The toolkit's
// last error when no window could start or the run failed.
std::expected<void, std::string> main(std::span<const std::string> args);

}  // namespace skerrydownloadmanager::windowed
