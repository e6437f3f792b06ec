#pragma once
// The main window's measures that do not need a frame: toolbar button widths, the category
// pane's width and the status strip's text.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace skerrydownloadmanager::mainwindow {

inline constexpr float kMinButton = 66;
inline constexpr float kArrowPart = 15;

// Each button's main-part width from its label's width; `arrows` tells the drop-down buttons.
// Buttons share the room `width` by a common cap on their natural widths, never under 66 nor
// under their `floors`: the width of a label's widest word, so that a label cut by the cap
// wraps between its words and never loses a letter.
std::vector<float> button_widths(std::span<const float> label_widths, std::span<const bool> arrows,
                                 float width, std::span<const float> floors = {});

// The settings' default pane width, which the user has not chosen by dragging the splitter.
inline constexpr std::uint32_t kPaneDefault = 143;

// The pane's drawn width for the stored one in a window `window_width` wide. The default width
// widens to `fits`, the width its rows need, while the window has room; a dragged one holds.
float pane_width(std::uint32_t stored, float window_width, float fits = 0);
// The width a splitter drag to `pointer_x` (from the window's left edge) stores.
std::uint32_t dragged_width(float pointer_x, float window_width);

// "3 downloads", with "   2 selected" when two or more are selected.
std::string strip_left(std::uint64_t shown, std::uint64_t selected);
// The reading text and the activity text, joined by three spaces when both exist.
std::optional<std::string> strip_right(const std::optional<std::string>& reading,
                                       const std::optional<std::string>& activity);

// Why the list shows nothing, in the order the notice tests it.
enum class Empty : std::uint8_t { Filtered, NoDownloads, EmptyView };
Empty empty_case(bool filter_set, bool view_has_downloads, bool list_has_downloads);

}  // namespace skerrydownloadmanager::mainwindow
