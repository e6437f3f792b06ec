#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "jvr_toolkit/geometry.hpp"
#include "jvr_toolkit/id.hpp"

namespace tk {

enum class ViewportKind : std::uint8_t { Normal, Dialog, PopupMenu, Tooltip };

// Popup kinds are override-redirect and never take the focus.
constexpr bool is_popup_kind(ViewportKind k) {
  return k == ViewportKind::PopupMenu || k == ViewportKind::Tooltip;
}

// How a native window starts; unset fields keep the toolkit's defaults.
struct ViewportBuilder {
  std::string title;
  std::string app_id;
  std::optional<Pos2> position;
  std::optional<Vec2> inner_size;
  std::optional<Vec2> min_inner_size;
  std::optional<Vec2> max_inner_size;
  bool decorations = true;
  bool resizable = true;
  bool taskbar = true;
  bool always_on_top = false;
  bool visible = true;
  bool activate_on_show = true;
  ViewportKind kind = ViewportKind::Normal;

  ViewportBuilder& with_title(std::string t) {
    title = std::move(t);
    return *this;
  }
  ViewportBuilder& with_position(Pos2 p) {
    position = p;
    return *this;
  }
  ViewportBuilder& with_inner_size(Vec2 s) {
    inner_size = s;
    return *this;
  }
  ViewportBuilder& with_kind(ViewportKind k) {
    kind = k;
    return *this;
  }
  ViewportBuilder& with_visible(bool v) {
    visible = v;
    return *this;
  }
  ViewportBuilder& with_decorations(bool d) {
    decorations = d;
    return *this;
  }
};

// Hit-test regions of a window whose caption the program draws, in points.
struct HitRegions {
  std::vector<Rect> drag;    // areas that move the window
  std::vector<Rect> client;  // holes in the drag areas (the bar's buttons)
  float resize_border = 0;
  bool operator==(const HitRegions&) const = default;
};

namespace cmd {
struct Title {
  std::string title;
};
struct Show {};
struct Hide {};
struct Focus {};
struct RaiseWithoutFocus {};
struct Minimize {};
struct Maximize {};
struct Restore {};
struct Move {
  Pos2 outer_pos;
};
struct Resize {
  Vec2 inner_size;
};
struct AlwaysOnTop {
  bool on = true;
};
struct Decorations {
  bool on = true;
};
struct StartDrag {};
// Lets the pointer go that a press in the window holds, so that another connection may take it.
struct ReleasePointer {};
struct Close {};
struct SetHitRegions {
  HitRegions regions;
};
// The light or dark look of the window's frame, where the window manager offers both.
struct WindowTheme {
  bool dark = false;
};
}  // namespace cmd

using ViewportCommand =
    std::variant<cmd::Title, cmd::Show, cmd::Hide, cmd::Focus, cmd::RaiseWithoutFocus,
                 cmd::Minimize, cmd::Maximize, cmd::Restore, cmd::Move, cmd::Resize,
                 cmd::AlwaysOnTop, cmd::Decorations, cmd::StartDrag, cmd::ReleasePointer,
                 cmd::Close, cmd::SetHitRegions, cmd::WindowTheme>;

// What the host knows of a native window at the start of a pass.
struct ViewportInfo {
  std::string title;               // as the OS has it
  std::optional<Rect> inner_rect;  // screen points
  std::optional<Rect> outer_rect;
  std::optional<bool> focused;
  bool minimized = false;
  bool maximized = false;
  bool visible = false;
  bool close_requested = false;
  // The program is asked to end (a terminate signal, an interrupt): a close is no hiding.
  bool ending = false;
  float pixels_per_point = 1;
  std::uintptr_t native_handle = 0;  // the X11 window, 0 when none
  bool drop_hover = false;           // acceptable dragged data is over the window
};

// The common settings of the program's native windows.
ViewportBuilder window_builder();

// The off-screen test mode: JVR_OFFSCREEN is exactly "1"; read once.
bool offscreen();

}  // namespace tk
