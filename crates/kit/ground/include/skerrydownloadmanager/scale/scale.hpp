#pragma once
// The interface zoom in fixed steps and the geometry that keeps windows usable on their
// monitor. Positions and sizes are toolkit points.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "jvr_toolkit/ui.hpp"

namespace skerrydownloadmanager::scale {

inline constexpr std::array<std::uint16_t, 8> kSteps = {100, 110, 115, 120, 125, 150, 175, 200};

// The nearest step; ties go to the smaller one.
std::uint16_t nearest_step(double percent);
// A JVR_ZOOM text: kept only when it reads as a number from 0.5 to 4.0.
std::optional<float> parse_zoom(std::string_view text);
// A JVR_TEST_SCREEN text "<width>x<height>" in physical pixels.
std::optional<tk::Vec2> parse_screen(std::string_view text);
// The two test values, read from the environment once.
std::optional<float> test_zoom();
std::optional<tk::Vec2> test_screen();

// The factor to start with from the saved percent: JVR_ZOOM as it is, else the nearest step.
float startup(std::uint16_t setting);
// Stores the factor as the toolkit's zoom before the first frame; no change is announced.
void start(tk::Context& ctx, float factor);
// Snaps the percent to a step and makes it the zoom through the toolkit's normal change.
void set(tk::Context& ctx, std::uint16_t percent);
// The step of a zoom factor.
std::uint16_t of_zoom(float factor);
// Ctrl+0, Ctrl+Plus, Ctrl+Equals and Ctrl+Minus of this frame; every window calls it.
void keys(tk::Ui& ui);

// How large a window may be on the monitor under the point.
std::optional<tk::Vec2> room(tk::Ui& ui, float x, float y);
// The work area of the monitor under the point; none in the off-screen test mode.
std::optional<tk::Rect> work_area(tk::Ui& ui, float x, float y);
// Resizes and moves the current window so that it fits the room of its monitor.
void fit_window(tk::Ui& ui, float min_width, float min_height,
                std::optional<tk::Vec2> content = std::nullopt);
// How far a scrolling pane must scroll so that the rectangle shows inside the view.
tk::Vec2 into_view(tk::Rect r, tk::Rect view, bool rtl);

}  // namespace skerrydownloadmanager::scale
