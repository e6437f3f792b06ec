/*
 * Draws the menu bar and reports which heading's menu should be open, without opening it. The
 * caller passes in the currently open heading and gets back a new index with its rectangle when a
 * click, an Expand request or hovering asks for a change. Layout comes from menus(), and
 * heading_rect gives the same rectangles outside the drawing pass.
 */
#include "skerrydownloadmanager/chrome/menubar.hpp"

#include <algorithm>

#include "on_screen.hpp"

#include "skerrydownloadmanager/chrome/measure.hpp"
#include "skerrydownloadmanager/winui/access.hpp"
#include "skerrydownloadmanager/winui/cues.hpp"
#include "skerrydownloadmanager/winui/look.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"
#include "skerrydownloadmanager/winui/text.hpp"

namespace skerrydownloadmanager::chrome {
using palette::Role;

namespace {

constexpr float kBarHeight = 20;

// Painting, hit testing and the reported heading share this already mirrored rectangle, so they
// stay aligned in right-to-left layouts.
tk::Rect rect_of(const MenuBarInput& in, const BarHeading& h) {
  return on_screen({{in.x + h.x, in.y}, {in.x + h.x + h.width, in.y + kBarHeight}});
}

bool asked(tk::Ui& ui, tk::Id id, tk::ev::Action action) {
  return std::ranges::any_of(ui.events(), [&](const tk::Event& e) {
    const auto* a = std::get_if<tk::ev::Accessibility>(&e);
    return a && a->target == id && a->action == action;
  });
}

}  // namespace

// An index past the last heading gives a default rectangle instead of failing.
tk::Rect heading_rect(tk::Ui& ui, const MenuBarInput& in, std::size_t index) {
  const std::vector<BarHeading> hs = menus(ui.context());
  return index < hs.size() ? rect_of(in, hs[index]) : tk::Rect{};
}

MenuBarAnswer menu_bar(tk::Ui& ui, const MenuBarInput& in) {
  const auto& pal = winui::look().palette();
  const tk::Rect strip = on_screen({{in.x, in.y}, {in.x + in.width, in.y + kBarHeight}});
  winui::solid(ui, {strip.min, {strip.max.x, in.y + 19}}, pal[Role::menubar]);
  // Lies over the last row of the background fill above, so it has to be painted after it.
  winui::solid(ui, {{strip.min.x, in.y + 18}, {strip.max.x, in.y + 19}}, pal[Role::menubar_bottom]);
  winui::solid(ui, {{strip.min.x, in.y + 19}, {strip.max.x, in.y + 20}}, pal[Role::menubar_line]);
  // Ids start from the viewport's id, which keeps the bars of different windows apart.
  const tk::Id bar = tk::Id::with(ui.viewport_id(), "menubar-node");
  ui.describe(ui.interact(strip, bar, tk::Sense::hover()), {.role = tk::Role::menu_bar});
  ui.access().push_parent(bar);

  MenuBarAnswer out;
  winui::Painter p{ui, tk::Layer::Middle, strip, winui::axis()};
  const winui::Font font = interface_font();
  const bool underline = winui::cues(ui);
  const std::vector<BarHeading> hs = menus(ui.context());
  for (std::size_t i = 0; i < hs.size(); ++i) {
    const tk::Rect r = rect_of(in, hs[i]);
    const tk::Id id = tk::Id::with(ui.viewport_id(), "menubar", i);
    const tk::Response resp = ui.interact(r, id, tk::Sense::clicks_only());
    const Plain text = plain(hs[i].label);
    winui::expose(ui, resp, tk::Role::menu_item, escape_marks(text.text), true);
    tk::AccessNode& n = ui.access().node(id);
    n.has_popup = true;
    n.expanded = in.open == i;

    // The open colour wins over the hover colour when both apply.
    if (in.open == i)
      winui::solid(ui, r, pal[Role::menubar_open]);
    else if (resp.hovered)
      winui::solid(ui, r, pal[Role::menubar_hot]);
    const tk::Rect drawn =
        winui::text_font(p, font, in.x + hs[i].text_x, in.y + 14, text.text, pal[Role::menu_text]);
    if (underline && text.has_key) {
      const auto [c0, c1] =
          winui::char_span(ui.context(), font, text.text, text.key_index, drawn.min.x);
      winui::solid(ui, {{c0, in.y + 16}, {c1 + 1, in.y + 17}}, pal[Role::menu_text]);
    }

    const bool expand = asked(ui, id, tk::ev::Action::Expand);
    if (resp.clicked || expand) ui.request_repaint();
    // Only pointer clicks count here, not clicks from other sources. A click on the heading
    // already open is reported too, so the caller sees it. Hovering switches menus only while one
    // is open: with heading 0 open, moving onto heading 1 reports 1. If several headings qualify
    // in one pass, the last one wins.
    if ((resp.clicked && resp.click_source == tk::ClickSource::Pointer) ||
        (expand && in.open != i) || (in.open && in.open != i && resp.hovered)) {
      out.open = i;
      out.heading = r;
    }
  }
  ui.access().pop_parent();
  return out;
}

}  // namespace skerrydownloadmanager::chrome
