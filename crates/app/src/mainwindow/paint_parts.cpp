/*
 * Holds the steps App::paint calls between its own layout work: applying what was done in the
 * category tree, dragging the splitter, preparing the list's selection flags and finding
 * window-wide shortcuts. They work directly on the App's state and share its tree_focus and
 * list_focus pair. Most changes show in what is drawn after them, while a new pane width needs
 * another frame because the pane is already drawn.
 */
#include "paint_parts.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <unordered_set>
#include <variant>

#include "layout.hpp"
#include "marks.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/app/shortcuts.hpp"
#include "skerrydownloadmanager/list/show.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"

namespace skerrydownloadmanager::mainwindow {
namespace {

using palette::Role;
using winui::fill_l;
using K = app::Cmd::Kind;

void outline(tk::Ui& ui, float x0, float y0, float x1, float y1, float width, palette::Colour c) {
  // Each pass draws a ring one point further in, so the outline stays inside the rectangle: for 0
  // to 100 and a width of 2, the left and right lines lie at 0 and 99, then at 1 and 98.
  for (float i = 0; i < width; ++i) {
    fill_l(ui, x0 + i, y0 + i, x1 - 1 - i, y0 + i, c);
    fill_l(ui, x0 + i, y1 - 1 - i, x1 - 1 - i, y1 - 1 - i, c);
    fill_l(ui, x0 + i, y0 + i, x0 + i, y1 - 1 - i, c);
    fill_l(ui, x1 - 1 - i, y0 + i, x1 - 1 - i, y1 - 1 - i, c);
  }
}

}  // namespace

bool caption_mode(tk::Ui&, State& state) {
  // The frame's caption step switches the window's frame; the layout follows what it applied.
  return state.drawn_caption_applied;
}

bool popup_up(const app::App& app) {
  // Counts an open menu of the menu bar as well as a pending popup; paint holds back the tree's,
  // the list's and the window's keys while either is up.
  return app.popup.has_value() || app.menu_bar.open.has_value();
}

// The rows must be the ones the action was made from, since action.row is an index into them.
void tree_action(app::App& app, const TreeAction& action, const std::vector<TreeRow>& rows) {
  State& st = app.main_state;
  // One of the two has the keys, and screen readers see that one focused.
  st.tree_focus = action.kind != TreeAction::Kind::Close;
  st.list_focus = !st.tree_focus;
  app.list.list_state.active = st.list_focus;
  if (action.kind == TreeAction::Kind::Close) {
    app.main_window.show_categories = false;
    return;
  }
  // Closing has returned above because it needs no row. The focus has moved to the tree by now,
  // even if the index is out of range.
  if (action.row >= rows.size()) return;
  const TreeRow& row = rows[action.row];
  switch (action.kind) {
    case TreeAction::Kind::Select:
      // A row without a view has nothing to show in the list, so selecting it toggles its branch
      // instead.
      if (row.view)
        app.list.view = *row.view;
      else
        app.main_window.toggle(row.branch);
      break;
    case TreeAction::Kind::Toggle:
      app.main_window.toggle(row.branch);
      break;
    case TreeAction::Kind::Menu:
      if (row.view || row.branch == 4)
        app.open_popup(
            {.kind = app::PopupKind::node, .node = row.view, .x = action.x, .y = action.y});
      break;
    case TreeAction::Kind::Close:
      break;
  }
}

void splitter(tk::Ui& ui, app::App& app, float x0, float x1, float body, float y1, float w) {
  // Fills the gap between the pane and the list: for a width of 143 it runs from 149 to 153, where
  // paint starts the list.
  const tk::Rect area = screen_rect(x0 + 6 + w, body, x0 + 6 + w + 4, y1 - 27);
  const tk::Response r =
      ui.interact(area, tk::Id::of("cat-splitter"), {.click = true, .drag = true});
  if (r.hovered || r.dragged) ui.set_cursor(tk::Cursor::ResizeHorizontal);
  if (r.dragged && ui.input().pointer) {
    // The pointer is in screen coordinates; without logical_x a drag on a mirrored surface would
    // run backwards.
    const auto width = dragged_width(logical_x(ui.input().pointer->x) - x0, x1 - x0);
    // The pane was drawn at the old width this frame.
    if (width != app.list.settings.categories_width) ui.request_repaint();
    app.list.settings.categories_width = width;
    app.main_state.splitter_dragging = true;
  }
  // The list is marked for saving once, when the drag ends, not on every move. The second test
  // catches a drag that ended without drag_stopped being seen.
  if (r.drag_stopped || (app.main_state.splitter_dragging && !r.dragged)) {
    app.main_state.splitter_dragging = false;
    app.links.list_dirty = true;
  }
}

list::Result show_list(tk::Ui& ui, app::App& app, tk::Rect rect, std::span<const std::uint64_t> ids,
                       list::Rows rows) {
  // A span of bool needs real bools, which std::vector<bool> does not hold.
  const auto selected = std::make_unique<bool[]>(ids.size() + 1);
  std::optional<std::size_t> focus;
  const auto& chosen = app.list.selection.selected;
  // The set keeps this to one pass over the list, however many rows are selected.
  const std::unordered_set<std::uint64_t> picked(chosen.begin(), chosen.end());
  for (std::size_t i = 0; i < ids.size(); ++i) {
    selected[i] = picked.contains(ids[i]);
    // The focus stays empty when the cursor's download is not among the shown ids.
    if (app.list.selection.cursor == ids[i]) focus = i;
  }
  return list::show(ui, rect, app.list.list_state, rows,
                    std::span<const bool>(selected.get(), ids.size()), focus, ids, app.list.items);
}

void drop_outline(tk::Ui& ui, tk::Rect rect) {
  outline(ui, rect.min.x, rect.min.y, rect.max.x, rect.max.y, 2, theme::colors()[Role::accent]);
}

std::optional<app::Cmd> shortcut(tk::Ui& ui) {
  std::optional<app::Cmd> out;
  for (const winui::Shortcut& s : winui::kShortcuts) {
    if (s.taker != winui::Shortcut::Taker::window) continue;
    // Taken before out is tested, so every window shortcut pressed this frame is used up, while
    // the first in the table's order decides the command.
    const bool pressed = take_press(ui, s.key, s.modifiers);
    if (pressed && !out) out = app::Cmd(app::command_of(s.binding));
  }
  // While a widget has the focus, the removal keys stay in the events, so that a text field can
  // use them for editing.
  if (out || ui.focused()) return out;
  const winui::Shortcut& remove = winui::shortcut_of(winui::Binding::Remove);
  if (take_press(ui, remove.key, remove.modifiers)) return app::Cmd(K::Remove);
  const winui::Shortcut& remove_files = winui::shortcut_of(winui::Binding::RemoveWithFiles);
  bool cut = take_press(ui, remove_files.key, remove_files.modifiers);
  // Shift+Delete is also a traditional cut key and may arrive as a Cut event. Only Shift without
  // Ctrl is read as removal here, so a Ctrl+X cut never removes files.
  if (ui.input().modifiers.shift && !ui.input().modifiers.ctrl) {
    auto& events = ui.events();
    const auto gone = std::ranges::remove_if(
        events, [](const tk::Event& e) { return std::holds_alternative<tk::ev::Cut>(e); });
    cut = cut || gone.begin() != events.end();
    events.erase(gone.begin(), gone.end());
  }
  if (cut) return app::Cmd(K::RemoveWithFiles);
  return std::nullopt;
}

}  // namespace skerrydownloadmanager::mainwindow
