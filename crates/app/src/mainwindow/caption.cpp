/*
 * Switches the main window between the window manager's frame and a title bar drawn inside the
 * window, and runs the drawn bar. drawn_caption compares the theme's wish with the mode applied so
 * far, switches when they differ, and goes on only while the drawn mode is the applied one. The
 * hit regions, the system box and the buttons then follow from the one bar it drew. Closing is
 * only noted in the state, for others to act on.
 */
#include "caption.hpp"

#include <variant>

#include "jvr_platform/x11_frame.hpp"
#include "jvr_toolkit/viewport_state.hpp"
#include "skerrydownloadmanager/dialogs/frames.hpp"
#include "skerrydownloadmanager/dialogs/window.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/windowed/windowed.hpp"
#include "skerrydownloadmanager/winui/caption.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"

namespace skerrydownloadmanager::mainwindow {
namespace {

namespace caption = winui::caption;
namespace x11 = jvr_platform::x11;
using caption::CaptionButton;

constexpr float kTitleBarHeight = 32;
// Close, then maximize or restore, then minimize: the maximize button is the second.
constexpr caption::ButtonRequest kButtons[] = {
    {CaptionButton::close}, {CaptionButton::maximize}, {CaptionButton::minimize}};
constexpr std::size_t kMaximize = 1;

tk::Id press_key(tk::Id viewport) {
  return tk::Memory::window_key("caption-press", viewport);
}

void toggle_maximized(tk::Ui& ui) {
  if (ui.info().maximized)
    ui.command(tk::cmd::Restore{});
  else
    ui.command(tk::cmd::Maximize{});
}

// Applies the wanted mode once the window exists; false while it does not.
bool apply(tk::Ui& ui, bool drawn) {
  // A false result leaves drawn_caption_applied as it was, so drawn_caption tries the switch again
  // next frame.
  if (ui.info().native_handle == 0) return false;
  if (drawn) {
    win32::caption_less(ui, win32::FrameKind::sizable);
  } else {
    ui.command(tk::cmd::Decorations{true});
    // The empty regions replace those drawn_caption set for the drawn bar, which would otherwise
    // outlive it.
    ui.command(tk::cmd::SetHitRegions{});
    win32::forget_caption(ui.context(), ui.viewport_id());
  }
  return true;
}

// A double press on the bar, away from the resize edges, toggles the maximized state.
void double_presses(tk::Ui& ui, float width) {
  const tk::Id key = press_key(ui.viewport_id());
  // The two presses of a double press may come in different frames, so the first one's time waits
  // in the memory under a key for each viewport.
  std::optional<std::uint32_t> last = ui.memory().get<std::uint32_t>(key);
  const auto on_bar = [&] {
    const auto p = ui.input().pointer;
    // The edge is held in pixels and the pointer in points: at 2 pixels per point the edge is half
    // as many points.
    const float edge = win32::kResizeEdge / ui.info().pixels_per_point;
    return p && p->y >= edge && p->y < kTitleBarHeight && p->x >= edge && p->x < width - edge;
  };
  for (const tk::Event& e : ui.events()) {
    const auto* press = std::get_if<tk::ev::FramePress>(&e);
    if (!press) continue;
    // A press elsewhere breaks the pair, so bar, elsewhere, bar does not count as a double press.
    if (!on_bar()) {
      last.reset();
    } else if (double_press(last, press->ms)) {
      // The second press began a move as well; it must not outlive the double click and eat
      // the next click.
      x11::move_resize(ui.info().native_handle, 0, 0, x11::MoveResize::cancel);
      toggle_maximized(ui);
    }
  }
  if (last)
    ui.memory().set(key, *last);
  else
    ui.memory().remove(key);
}

}  // namespace

bool double_press(std::optional<std::uint32_t>& last, std::uint32_t ms) {
  constexpr auto kGap = static_cast<std::uint32_t>(tk::ViewportState::kMultiClickGap * 1000);
  // Unsigned subtraction holds across the clock's wrap: from 0xFFFFFFF0 to 0x10 is 32 ms.
  if (last && ms - *last <= kGap) {
    // Forgetting the pair makes a third quick press start a new one instead of toggling the window
    // back.
    last.reset();
    return true;
  }
  last = ms;
  return false;
}

void drawn_caption(tk::Ui& ui, State& state) {
  const bool wanted = theme::current().controls.caption != palette::CaptionStyle::system;
  state.drawn_caption_wanted = wanted;
  if (wanted != state.drawn_caption_applied && apply(ui, wanted))
    state.drawn_caption_applied = wanted;
  if (!state.drawn_caption_applied) return;

  const float width = ui.info().inner_rect.value_or(tk::Rect{}).width();
  // The guard lives to the end of the function, so everything below runs on the mirrored surface
  // in a right-to-left language.
  auto mirrored = winui::Surface::enter_if(i18n::rtl(), 0, width);
  const auto [hovered, pressed] = win32::max_button_state(ui.viewport_id());
  caption::FRAME_MAX = {hovered, pressed};
  const caption::BarResult bar =
      caption::title_bar(ui, {{0, 0}, {width, kTitleBarHeight}}, windowed::main_title(), kButtons);
  win32::set_caption_hits(ui, win32::hits_of(bar, ui.info().pixels_per_point, kMaximize),
                          win32::FrameKind::sizable);
  const bool close = win32::system_box(ui, bar.icon_area);
  // The window menu carries out what is chosen from it.
  win32::window_menu(ui, {.zoomed = ui.info().maximized, .sizable = true, .maximize_box = true});
  double_presses(ui, width);
  if (bar.clicked == CaptionButton::maximize) toggle_maximized(ui);
  if (bar.clicked == CaptionButton::minimize) dialogs::minimize(ui);
  if (close || bar.clicked == CaptionButton::close) state.close_asked = true;
}

}  // namespace skerrydownloadmanager::mainwindow
