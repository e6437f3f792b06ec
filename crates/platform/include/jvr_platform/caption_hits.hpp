#pragma once
// The drawn title bar's regions of a caption-less window, handed to the window system's hit
// test: the bar drags the window, its buttons and icon get their own clicks.

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "jvr_toolkit/ui.hpp"

namespace jvr_platform::win32 {

// Window-relative physical pixels, right and bottom excluded.
struct PixelBox {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool empty() const { return right <= left || bottom <= top; }
  bool operator==(const PixelBox&) const = default;
};

struct CaptionHits {
  int caption_height = 0;
  std::vector<PixelBox> buttons;
  std::optional<std::size_t> maximize;  // the button that stands for the system's maximize
  PixelBox icon;
  bool operator==(const CaptionHits&) const = default;
};

// What the window system's hit test gets for these regions: above the caption height a drag
// area, with the buttons and the icon area left to the window.
tk::HitRegions hit_regions(const CaptionHits& hits);

// Stores the regions for the window of this pass; the window system hears of a change only.
void set_caption_hits(tk::Ui& ui, const CaptionHits& hits);

// (hovered, pressed) of the system maximize button the window system keeps for the window.
// Here the drawn button takes its own pointer input, so the system keeps no such state.
std::pair<bool, bool> max_button_state(tk::Id window);

}  // namespace jvr_platform::win32
