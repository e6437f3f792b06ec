// The frame inside every dialog window: drawn title bar, mirroring and the scroll pane.
#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "frame.hpp"
#include "skerrydownloadmanager/chrome/popup.hpp"
#include "skerrydownloadmanager/dialogs/place.hpp"
#include "skerrydownloadmanager/scale/scale.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/winui/caption.hpp"
#include "skerrydownloadmanager/winui/painter.hpp"
#include "skerrydownloadmanager/winui/scroll_bar.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/wheel.hpp"

namespace skerrydownloadmanager::dialogs {
namespace {

using palette::Role;
namespace caption = winui::caption;

// The return after the switch covers a value outside the enumerators, which falls back to close.
caption::CaptionButton caption_button(TitleButton kind) {
  switch (kind) {
    case TitleButton::close:
      return caption::CaptionButton::close;
    case TitleButton::maximize:
      return caption::CaptionButton::maximize;
    case TitleButton::minimize:
      return caption::CaptionButton::minimize;
    case TitleButton::hide:
      return caption::CaptionButton::to_tray;
  }
  return caption::CaptionButton::close;
}

TitleButton title_button(caption::CaptionButton button) {
  switch (button) {
    case caption::CaptionButton::close:
      return TitleButton::close;
    case caption::CaptionButton::maximize:
      return TitleButton::maximize;
    case caption::CaptionButton::minimize:
      return TitleButton::minimize;
    case caption::CaptionButton::to_tray:
      return TitleButton::hide;
  }
  return TitleButton::close;
}

// The theme's title bar. Its icon stands for the system menu box: a click opens the window
// menu under it, a double click closes the window.
std::optional<TitleButton> theme_bar(tk::Ui& ui, tk::Rect bar, std::string_view title,
                                     std::span<const TitleButtonSlot> slots,
                                     win32::CaptionHits& hits) {
  std::vector<caption::ButtonRequest> requests;
  for (const TitleButtonSlot& s : slots)
    requests.push_back({caption_button(s.kind), s.enabled});
  const caption::BarResult r = caption::title_bar(ui, bar, title, requests);
  std::optional<TitleButton> clicked;
  if (r.clicked) clicked = title_button(*r.clicked);
  // Tested after the buttons, so a double click on the icon wins over a button reported in the
  // same pass.
  if (win32::system_box(ui, r.icon_area)) clicked = TitleButton::close;
  hits = win32::hits_of(r, ui.info().pixels_per_point);
  return clicked;
}

// The static is set to the theme's bar on the first call; the reference lets `set_title_bar`
// replace it in place.
TitleBar& installed_bar() {
  static TitleBar bar = theme_bar;
  return bar;
}

}  // namespace

void set_title_bar(TitleBar bar) {
  // An empty function brings the theme's bar back; stored as it is, it would throw when
  // `drawn_title` calls it.
  installed_bar() = bar ? std::move(bar) : TitleBar(theme_bar);
}

std::optional<TitleButton> drawn_title(tk::Ui& ui, float x, float y, float width,
                                       std::string_view title,
                                       std::span<const TitleButtonSlot> buttons,
                                       bool register_hits) {
  win32::CaptionHits hits;
  const tk::Rect bar{{x, y}, {x + width, y + kCaptionHeight}};
  const auto clicked = installed_bar()(ui, bar, title, buttons, hits);
  if (register_hits) win32::set_caption_hits(ui, hits, win32::FrameKind::popup);
  return clicked;
}

void minimize(tk::Ui& window) {
  window.command(tk::cmd::Minimize{});
}

Bars overflow(tk::Vec2 view, tk::Vec2 content, float ppp) {
  // The excess is rounded to pixels: at 1.25 pixels a point, 1 point over gives 1 and no bar, 1.5
  // points over give 2 and a bar.
  auto over = [ppp](float c, float v) { return std::lround((c - v) * ppp) > 1; };
  Bars b;
  b.vertical = over(content.y, view.y);
  // A bar takes 17 points from the other axis, so the order matters. At scale 1, content 390 x 310
  // in a view of 400 x 300 needs the vertical bar, which leaves 383 of width and so brings the
  // horizontal one. The next line covers the reverse case, where only the width was too large at
  // first.
  b.horizontal = over(content.x, b.vertical ? view.x - kScrollBar : view.x);
  if (!b.vertical && b.horizontal) b.vertical = over(content.y, view.y - kScrollBar);
  return b;
}

void pane(tk::Ui& ui, tk::Id key, tk::Rect area, tk::Vec2 content,
          const std::function<void(tk::Pos2)>& body) {
  const bool rtl = winui::interface_language().rtl;
  const float ppp = ui.info().pixels_per_point;
  const Bars bars = overflow({area.width(), area.height()}, content, ppp);
  // Content that fits is drawn unclipped at the area's corner, and the stored offsets are left
  // untouched.
  if (!bars.vertical && !bars.horizontal) {
    body(area.min);
    return;
  }
  const float left = bars.vertical && rtl ? area.min.x + kScrollBar : area.min.x;
  const float right = bars.vertical && !rtl ? area.max.x - kScrollBar : area.max.x;
  const float top = area.min.y;
  const float bottom = bars.horizontal ? area.max.y - kScrollBar : area.max.y;
  const tk::Rect view{{left, top}, {right, bottom}};
  const float w = right - left, h = bottom - top;
  const float most_x = std::max(content.x - w, 0.f), most_y = std::max(content.y - h, 0.f);
  using Offsets = std::array<float, 2>;
  const tk::Id pane = record_key(key, "pane");
  Offsets off = ui.memory().get<Offsets>(pane).value_or(Offsets{0, 0});
  // The window or its content may have changed size since the offsets were stored, so they are
  // brought back into range before use.
  off[0] = std::clamp(off[0], 0.f, most_x);
  off[1] = std::clamp(off[1], 0.f, most_y);
  auto origin = [&](const Offsets& o) {
    // In right-to-left, offset 0 shows the content's right edge. With a view from 17 to 400 and
    // content 500 wide, offset 0 puts the corner at -100 and the largest offset, 117, puts it at
    // 17, the view's left edge.
    return tk::Pos2{std::round(rtl ? right - content.x + o[0] : left - o[0]),
                    std::round(top - o[1])};
  };
  // Fixed before the body runs: the focus, wheel and bar steps below change only the offsets,
  // which move the content in the next pass.
  const tk::Pos2 at = origin(off);
  {
    ImDrawList* list = ui.painter(tk::Layer::Middle);
    if (list) list->PushClipRect({view.min.x, view.min.y}, {view.max.x, view.max.y}, true);
    body(at);
    if (list) list->PopClipRect();
  }
  // A control reached with the keyboard scrolls into view; a click into it again does not.
  const tk::Id pane_focus = record_key(key, "pane-focus");
  const tk::Id focused = ui.focused().value_or(tk::Id{});
  if (ui.memory().get<tk::Id>(pane_focus) != focused) {
    // Stored even when no control has the focus, so leaving a control and coming back to it
    // scrolls it into view again.
    ui.memory().set(pane_focus, focused);
    if (!focused.is_none())
      if (const tk::AccessNode* n = ui.access().find(focused)) {
        const tk::Vec2 d = scale::into_view(n->rect, view, rtl);
        off[0] += d.x;
        off[1] += d.y;
      }
  }
  if (bars.vertical && ui.input().pointer) {
    const tk::Pos2 p = *ui.input().pointer;
    const bool over =
        p.x >= view.min.x && p.x <= view.max.x && p.y >= view.min.y && p.y <= view.max.y;
    // The wheel counts only over the view and when nothing else took it in this pass. The page is
    // given in whole steps, at least one: a height of 283 makes 17 rows.
    if (over && !winui::wheel_taken(ui))
      off[1] += kScrollStep *
                winui::wheel_rows(ui, kScrollStep, std::max(std::floor(h / kScrollStep), 1.f));
  }
  // The bars stand in screen coordinates: the vertical one at the window's left in RTL.
  const float bx = rtl ? area.min.x : area.max.x - kScrollBar;
  if (bars.vertical)
    scrollbar::bar(ui, record_key(key, "pane-v"), {{bx, top}, {bx + kScrollBar, bottom}}, true,
                   content.y, h, kScrollStep, off[1]);
  if (bars.horizontal)
    scrollbar::bar(ui, record_key(key, "pane-h"), {{left, bottom}, {right, area.max.y}}, false,
                   content.x, w, kScrollStep, off[0]);
  // Neither bar reaches the square where they would meet, so it is filled separately.
  if (bars.vertical && bars.horizontal)
    winui::solid(ui, {{bx, bottom}, {bx + kScrollBar, area.max.y}},
                 theme::colors()[Role::scroll_corner]);
  // The focus and wheel steps add without a limit, so the range is restored before the offsets are
  // compared and stored.
  off[0] = std::clamp(off[0], 0.f, most_x);
  off[1] = std::clamp(off[1], 0.f, most_y);
  // Compares rounded corners, so a change too small to move the content asks for no repaint.
  if (origin(off) != at) ui.request_repaint();
  ui.memory().set(pane, off);
}

Code frame(tk::Ui& ui, const Frame& f, const BodyCode& body) {
  const bool rtl = winui::interface_language().rtl;
  const tk::Rect panel{{0, 0}, f.shown};
  // Kept in a local until the function returns, so it spans both the title bar and the body.
  auto mirrored = winui::Surface::enter_if(rtl, panel.min.x, panel.min.x + f.shown.x);
  bool close = false;
  if (f.drawn) {
    std::vector<TitleButtonSlot> buttons{{TitleButton::close, true}};
    if (f.minimizable) buttons.push_back({TitleButton::minimize, true});
    // The bar's hits are registered only once the window's handle is on record; until then the bar
    // is just drawn.
    const bool known = ui.memory().get<std::uintptr_t>(record_key(f.key, "hwnd")).has_value();
    const auto clicked =
        drawn_title(ui, panel.min.x, panel.min.y, f.shown.x, f.title, buttons, known);
    if (clicked == TitleButton::minimize) minimize(ui);
    // This assigns, while the window menu below only ever sets `close` to true, so the menu has to
    // come second to keep its answer.
    close = clicked == TitleButton::close;
    if (win32::window_menu(ui, {.minimize_box = f.minimizable}) == win32::WindowCommand::close)
      close = true;
  }
  const tk::Rect area{{panel.min.x, panel.min.y + f.caption}, panel.max};
  scale::keys(ui);
  Code out = Code::open;
  // `pane` calls the body exactly once before it returns, on either of its paths, so `out` is set
  // by the next line and the captured references stay valid.
  pane(ui, f.key, area, f.content, [&](tk::Pos2 at) { out = body(ui, f.content.x, at); });
  // Closing by the bar or the menu wins over the body's answer: a result given in the same pass is
  // dropped, though the body has run.
  return close ? Code::closed : out;
}

}  // namespace skerrydownloadmanager::dialogs
