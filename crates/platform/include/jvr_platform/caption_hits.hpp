#pragma once
// The drawn title bar's regions of a caption-less window, handed to the window system's hit
// test: the bar drags the window, its buttons and icon get their own clicks, and a sizable
// window resizes at its edges.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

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

}  // namespace jvr_platform::win32
