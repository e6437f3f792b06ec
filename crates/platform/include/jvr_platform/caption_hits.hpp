#pragma once
// The drawn title bar's regions of a caption-less window, handed to the window system's hit
// test: the bar drags the window, its buttons and icon get their own clicks, and a sizable
// window resizes at its edges.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "jvr_toolkit/ui.hpp"

namespace jvr_platform::win32 {

// Window-relative physical pixels, right and bottom excluded.
struct PixelBox {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool empty() const { return right <= left || bottom <= top; }
  bool contains(int x, int y) const { return left <= x && x < right && top <= y && y < bottom; }
  bool operator==(const PixelBox&) const = default;
};

// The hit regions of one drawn title bar in physical pixels from the client area's top-left.
struct CaptionHits {
  std::optional<std::size_t> maximize;  // index into buttons (the main window only)
  std::vector<PixelBox> buttons;        // in the bar painter's order
  PixelBox icon;                        // the window menu's box
  int height = 0;
  bool operator==(const CaptionHits&) const = default;
};

enum class Hit : std::uint8_t { client, caption, sysmenu, maxbutton };
// The caption hit test of a point in client pixels; the resize edges lie outside it.
Hit caption_hit(const CaptionHits& hits, int x, int y, bool sizable);

// The width of the resize edges of a sizable caption-less window, in pixels.
inline constexpr float kResizeEdge = 5;
// What the window system's hit test gets for these regions: below the caption height's top a
// drag area, the buttons and the icon left to the window, and resize edges when sizable.
tk::HitRegions hit_regions(const CaptionHits& hits, bool sizable = false);

// Stores the regions for the window of this pass; the window system hears of a change only.
void set_caption_hits(tk::Ui& ui, const CaptionHits& hits, bool sizable = false);
// The hits last stored for the viewport.
std::optional<CaptionHits> caption_hits(tk::Context& ctx, tk::Id viewport);
// Drops what set_caption_hits stored for the viewport.
void forget_caption(tk::Context& ctx, tk::Id viewport);

// (hovered, pressed) of the system maximize button the window system keeps for the window.
// Here the drawn button takes its own pointer input, so the system keeps no such state.
std::pair<bool, bool> max_button_state(tk::Id window);

}  // namespace jvr_platform::win32
