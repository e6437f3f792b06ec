/*
 * Ties dialog windows to the X11 window manager: their owner, their frame, their light or dark
 * caption and the window menu behind a drawn caption's icon. thin_frame sets up a window that
 * draws its own caption, dialog_frame one with the system's frame. Both return false while there
 * is no native handle, and show_code then tries again in a later frame. The window menu lives
 * across frames through one record in memory: open_window_menu writes its position, and
 * window_menu shows the popup while the record exists and passes the choice to window_command.
 */
#include "skerrydownloadmanager/dialogs/frames.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "jvr_platform/x11_frame.hpp"
#include "jvr_platform/x11_window.hpp"
#include "skerrydownloadmanager/chrome/popup.hpp"

namespace skerrydownloadmanager::win32 {
namespace {

namespace x11 = jvr_platform::x11;

tk::Id dark_key(tk::Id viewport) {
  return tk::Memory::window_key("caption-dark", viewport);
}

// The root viewport is the main window: a dialog's owner.
std::uintptr_t main_handle(tk::Context& ctx) {
  const tk::ViewportState* root = ctx.find_viewport(tk::Context::root_id());
  return root ? root->info().native_handle : 0;
}

}  // namespace

// Turns the bar's rectangles from points into whole pixels measured from the bar's top left
// corner. With the bar at x 10 and 1.5 pixels a point, an icon from 10 to 42 becomes 0 to 48.
CaptionHits hits_of(const winui::caption::BarResult& bar, float pixels_per_point,
                    std::optional<std::size_t> maximize) {
  const auto px = [&](float v, float from) {
    // Clamped before the cast, because converting a double outside int's range is undefined.
    const double p = std::round(double(v - from) * pixels_per_point);
    return static_cast<int>(std::clamp(p, double(std::numeric_limits<int>::min()),
                                       double(std::numeric_limits<int>::max())));
  };
  const tk::Pos2 o = bar.bar.min;
  const auto box = [&](tk::Rect r) {
    return PixelBox{px(r.min.x, o.x), px(r.min.y, o.y), px(r.max.x, o.x), px(r.max.y, o.y)};
  };
  CaptionHits hits{.maximize = maximize, .icon = box(bar.icon_area), .height = px(32, 0)};
  for (const tk::Rect& b : bar.buttons)
    hits.buttons.push_back(box(b));
  return hits;
}

bool system_box(tk::Ui& window, tk::Rect icon) {
  // Written as a negated test so that a NaN size is turned away like an empty one.
  if (!(icon.width() > 0 && icon.height() > 0)) return false;
  const tk::Response r = window.interact(icon, tk::Id::with(window.viewport_id(), "caption-icon"),
                                         tk::Sense::clicks_only());
  window.describe(r, {.role = tk::Role::button, .label = "Window menu"});
  // Tested before the single click, so a response carrying both closes nothing twice over: it
  // returns true and does not open the menu.
  if (r.double_clicked) return true;
  if (r.clicked) open_window_menu(window, {icon.min.x, icon.max.y});
  return false;
}

void set_caption_hits(tk::Ui& window, const CaptionHits& hits, FrameKind kind) {
  set_caption_hits(window, hits, kind == FrameKind::sizable);
}

// A window without recorded hits gets empty ones, so the edges still learn the new kind.
void caption_less(tk::Ui& window, FrameKind kind) {
  window.command(tk::cmd::Decorations{false});
  // The kept hits again, handed on even when unchanged: the edges resize by the new kind.
  const CaptionHits hits =
      caption_hits(window.context(), window.viewport_id()).value_or(CaptionHits{});
  forget_caption(window.context(), window.viewport_id());
  set_caption_hits(window, hits, kind);
}

bool thin_frame(tk::Ui& window) {
  if (window.info().native_handle == 0) return false;
  caption_less(window, FrameKind::popup);
  x11::set_owner(window.info().native_handle, main_handle(window.context()));
  return true;
}

bool dialog_frame(tk::Ui& window, bool light) {
  const std::uintptr_t handle = window.info().native_handle;
  if (handle == 0) return false;
  window.command(tk::cmd::WindowTheme{!light});
  x11::set_owner(handle, main_handle(window.context()));
  return true;
}

// Cheap to call in each frame, since the command goes out only when the colour differs from the
// recorded one. False means there is no handle yet, and keep_theme then asks again.
bool caption_dark(tk::Ui& window, bool dark) {
  if (window.info().native_handle == 0) return false;
  const tk::Id key = dark_key(window.viewport_id());
  if (window.memory().get<bool>(key) == dark) return true;
  window.memory().set(key, dark);
  window.command(tk::cmd::WindowTheme{dark});
  return true;
}

// keep_theme reads the number: 0 ends its tries, 2 asks for another, and other values are logged
// as a lift.
int come_forward(std::uintptr_t window) {
  return static_cast<int>(x11::come_forward(window));
}

// Unavailable commands are disabled, not left out, so the first six rows keep their places
// whatever the state.
std::vector<WindowMenuEntry> window_menu_entries(const WindowState& s,
                                                 std::optional<std::string_view> extra) {
  std::vector<WindowMenuEntry> out = {
      {WindowCommand::restore, "&Restore", s.zoomed || s.iconic},
      {WindowCommand::move, "&Move", !s.zoomed},
      {WindowCommand::size, "&Size", !s.zoomed && !s.iconic && s.sizable},
      {WindowCommand::minimize, "Mi&nimize", s.minimize_box && !s.iconic},
      {WindowCommand::maximize, "Ma&ximize", !s.zoomed && s.maximize_box && s.sizable},
      {WindowCommand::close, "&Close", true},
  };
  if (extra) out.push_back({WindowCommand::extra, *extra, true});
  return out;
}

void open_window_menu(tk::Ui& window, tk::Pos2 at) {
  window.memory().set(tk::Memory::window_key("window-menu-at", window.viewport_id()), at);
}

// Gives a command only in the frame in which an entry is chosen, and nothing while the menu is
// open or after it is dismissed. The caller has to act on `extra` itself, as window_command does
// nothing for it.
std::optional<WindowCommand> window_menu(tk::Ui& window, const WindowState& state,
                                         std::optional<std::string_view> extra) {
  const tk::Id key = tk::Memory::window_key("window-menu-at", window.viewport_id());
  const auto at = window.memory().get<tk::Pos2>(key);
  if (!at) return std::nullopt;
  const auto entries = window_menu_entries(state, extra);
  std::vector<chrome::Row> rows;
  for (const WindowMenuEntry& e : entries)
    rows.push_back({.label = e.label, .enabled = e.enabled});
  const chrome::RowsOutcome o = chrome::popup_rows(window, "window-menu", at->x, at->y, rows);
  // These two codes keep the record, so the popup is shown again in the next frame; the others end
  // the menu.
  if (o.code == chrome::PopupCode::open || o.code == chrome::PopupCode::step) return std::nullopt;
  window.memory().remove(key);
  if (o.code != chrome::PopupCode::chosen || !o.chosen || *o.chosen >= entries.size())
    return std::nullopt;
  const WindowCommand chosen = entries[*o.chosen].command;
  int gx = 0, gy = 0;
  // Window origin plus menu position, in pixels: an origin of 100, 50 and a menu at 0, 32 give
  // 200, 164 at 2 pixels a point. With no known rectangle both stay 0.
  if (const auto inner = window.info().inner_rect) {
    const float ppp = window.info().pixels_per_point;
    gx = static_cast<int>((inner->min.x + at->x) * ppp);
    gy = static_cast<int>((inner->min.y + at->y) * ppp);
  }
  window_command(window, chosen, {float(gx), float(gy)});
  return chosen;
}

void window_command(tk::Ui& window, WindowCommand command, tk::Pos2 root) {
  const std::uintptr_t handle = window.info().native_handle;
  const int x = static_cast<int>(root.x), y = static_cast<int>(root.y);
  switch (command) {
    case WindowCommand::restore:
      window.command(tk::cmd::Restore{});
      break;
    case WindowCommand::move:
      x11::move_resize(handle, x, y, x11::MoveResize::move_keyboard);
      break;
    case WindowCommand::size:
      x11::move_resize(handle, x, y, x11::MoveResize::size_keyboard);
      break;
    case WindowCommand::minimize:
      window.command(tk::cmd::Minimize{});
      break;
    case WindowCommand::maximize:
      window.command(tk::cmd::Maximize{});
      break;
    case WindowCommand::close:
      window.command(tk::cmd::Close{});
      break;
    case WindowCommand::extra:
      break;  // the window's owner takes it
  }
}

// Sets `asked` but never clears it, which is left to the caller.
void main_minimize(tk::Ui& main, MainMinimize& state) {
  if (!state.to_tray || !main.info().minimized) return;
  // Withdrawn straight from its icon: a restore first would map it again behind the hide.
  main.command(tk::cmd::Hide{});
  state.asked = true;
}

}  // namespace skerrydownloadmanager::win32
