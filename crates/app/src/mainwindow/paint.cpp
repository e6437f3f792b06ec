// The main window's body, top to bottom, and the one command of the frame.
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "jvr_toolkit/images.hpp"
#include "kiln_i18n/fill.hpp"
#include "layout.hpp"
#include "marks.hpp"
#include "paint_parts.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/chrome/menubar.hpp"
#include "skerrydownloadmanager/chrome/popup.hpp"
#include "skerrydownloadmanager/dialogs/open_file.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/winui/cues.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"
#include "strip.hpp"
#include "toolbar.hpp"
#include "tree.hpp"

namespace skerrydownloadmanager::app {
namespace {

using palette::Role;
using winui::fill_l;
using K = Cmd::Kind;

// Keeps the selected downloads that the list shows; a focus or anchor not shown goes.
// The shown rows are looked up in a set of the selected ones, not the other way round: a long
// list with a few rows selected, or none, costs one pass and no set of the whole list a frame.
void keep_shown(selection::Selection& selection, const std::vector<std::uint64_t>& shown) {
  if (selection.drag_base) return;
  if (selection.selected.empty() && !selection.cursor && !selection.anchor) return;
  std::unordered_set<std::uint64_t> wanted(selection.selected.begin(), selection.selected.end());
  if (selection.cursor) wanted.insert(*selection.cursor);
  if (selection.anchor) wanted.insert(*selection.anchor);
  // Shown ids are distinct: when as many are wanted as there are wanted ids, all are shown.
  std::size_t found = 0;
  for (const std::uint64_t id : shown)
    if (wanted.contains(id) && ++found == wanted.size()) return;
  const std::unordered_set<std::uint64_t> ids(shown.begin(), shown.end());
  std::erase_if(selection.selected, [&](std::uint64_t id) { return !ids.contains(id); });
  if (selection.cursor && !ids.contains(*selection.cursor)) selection.cursor.reset();
  if (selection.anchor && !ids.contains(*selection.anchor)) selection.anchor.reset();
}

bool filter_set(const list::ListState& state) {
  return std::ranges::any_of(state.filters, [](const auto& f) { return f.has_value(); });
}

std::optional<std::string> hint(const Cmd& c) {
  const auto h = Cmd::hint(c);
  return h ? std::optional<std::string>(*h) : std::nullopt;
}

}  // namespace

void App::paint(tk::Ui& ui) {
  mainwindow::State& st = main_state;
  if (!st.images) st.images = std::make_unique<tk::Images>(ui.context());
  const tk::Rect whole = ui.info().inner_rect.value_or(tk::Rect{});
  const float x0 = 0, y0 = 0, x1 = whole.width(), y1 = whole.height();
  std::optional<Cmd> picked;
  // Set only when the command came from a download row's menu: it acts on that row.
  std::optional<std::uint64_t> from_row;
  const auto pick = [&](Cmd c) {
    picked = std::move(c);
    from_row.reset();
  };

  auto surface = winui::Surface::enter_if(i18n::rtl(), x0, x1);
  const bool drawn_caption = mainwindow::caption_mode(ui, st);
  const float top = drawn_caption ? y0 + 32 : y0;

  // The menu bar: its keys, its headings and the open menu.
  if (auto c = chrome::run_menu_bar<Cmd>(
          ui, {x0, top, x1 - x0, std::nullopt}, menu_bar, popup.has_value() || ui.focused(),
          [&](std::size_t i) { return menu_entries(i, std::nullopt); }, hint))
    pick(*c);

  const auto buttons = mainwindow::tool_buttons(*this);
  if (const auto click = mainwindow::toolbar(ui, *st.images, buttons, x0, x1, top + 20)) {
    if (click->arrow) {
      // The torrent button's arrow, else Start Queue's or Stop Queue's.
      const bool torrent = click->button == 1;
      open_popup({.kind = torrent ? PopupKind::torrent : PopupKind::queue,
                  .start = click->button == 9,
                  .x = click->x,
                  .y = top + 85});
    } else {
      pick(buttons[click->button].command);
    }
  }

  // The category pane and its splitter.
  const float body = top + 90;
  float list_left = x0 + 6;
  if (main_window.show_categories) {
    const auto rows = mainwindow::tree_rows(*this);
    // Counts grow with the list and text with the interface size: unless the user chose a
    // width, the pane widens to fit them.
    const float w =
        mainwindow::pane_width(list.settings.categories_width, x1 - x0,
                               mainwindow::fitting_width(ui.context(), rows, body, y1 - 27));
    const bool keys_free = !mainwindow::popup_up(*this) && !ui.focused();
    // Tab moves the keyboard between the tree and the list.
    if (keys_free && (mainwindow::take_press(ui, tk::Key::Tab, {}) ||
                      mainwindow::take_press(ui, tk::Key::Tab, {.shift = true}))) {
      st.tree_focus = !st.tree_focus;
      st.list_focus = !st.tree_focus;
      list.list_state.active = st.list_focus;
      winui::show_cues(ui);
    }
    const auto action = mainwindow::categories(ui, *st.images, rows,
                                               {.x0 = x0,
                                                .top = body,
                                                .bottom = y1 - 27,
                                                .width = w,
                                                .focused = st.tree_focus,
                                                .keys = keys_free});
    if (action) mainwindow::tree_action(*this, *action, rows);
    mainwindow::splitter(ui, *this, x0, x1, body, y1, w);
    list_left = x0 + w + 10;
  }

  // The download list.
  const auto [ids, rows] = list_rows();
  keep_shown(list.selection, ids);
  if (st.last_view_shown != list.view) {
    list.list_state.scroll_to = 0;
    st.last_view_shown = list.view;
  }
  const tk::Rect list_rect{{list_left, body}, {x1 - 7, y1 - 26}};
  list.list_state.keys_off = mainwindow::popup_up(*this);
  const bool list_had_keys = list.list_state.active;
  const list::Result shown = mainwindow::show_list(ui, *this, list_rect, ids, rows);
  if (list.list_state.active && !list_had_keys) {
    st.tree_focus = false;
    st.list_focus = true;
  }
  // The flags drawn this frame were read before the change: the next frame shows it.
  if (shown.select) {
    list.selection.apply(*shown.select, ids);
    ui.request_repaint();
  }
  if (shown.properties_row) run(Cmd(K::Properties), ids[*shown.properties_row], ui.context());
  if (shown.open_row) {
    const std::uint64_t id = ids[*shown.open_row];
    auto* it = item(id);
    if (it && it->status == model::Status::Complete && !list.settings.double_click_open)
      run(Cmd(K::Properties), id, ui.context());
    else
      open_item(id);
  }
  if (shown.enter_row) open_item(ids[*shown.enter_row]);
  if (shown.menu) {
    const auto on = shown.menu->row;
    open_popup({.kind = PopupKind::list,
                .on_row = on.has_value(),
                .row = on ? std::optional(ids[*on]) : std::nullopt,
                .x = shown.menu->x,
                .y = shown.menu->y});
  }
  if (shown.header_menu)
    open_popup({.kind = PopupKind::column, .x = shown.header_menu->x, .y = shown.header_menu->y});
  // The drop target reports acceptable data over the window.
  if (ui.info().drop_hover) mainwindow::drop_outline(ui, list_rect);
  if (rows.empty()) {
    const auto why = mainwindow::empty_case(filter_set(list.list_state), !list.view_ids().empty(),
                                            !list.items.empty());
    if (auto c = mainwindow::empty_state(ui, shown.rows_rect, why)) pick(*c);
  }
  std::optional<std::string> reading;
  if (const std::filesystem::path* first = work.importing.first_pending())
    reading = kiln_i18n::fill(i18n::t("Reading {file}..."),
                              {{"file", i18n::isolate(first->filename().string())}});
  mainwindow::status_strip(ui, x0, x1, y1,
                           mainwindow::strip_left(ids.size(), list.selection.selected.size()),
                           mainwindow::strip_right(reading, live_activity()));

  // A changed column layout is saved with the list.
  if (const list::Layout now = list.list_state.layout(); st.saved_layout != now) {
    if (st.saved_layout) links.list_dirty = true;
    st.saved_layout = now;
  }

  // The pending popup, shown every frame until it is answered.
  if (popup) {
    const PendingPopup request = *popup;
    open_with_reach.get(0, std::chrono::seconds(30), ui.context().repaint_handle(),
                        [](int) { return dialogs::can_open_with(); });
    chrome::PopupOutcome<Cmd> out;
    chrome::popup(out, ui, popup_name(request), request.x, request.y, popup_entries(request),
                  chrome::ShortcutOf<Cmd>(hint));
    if (out.code == chrome::PopupCode::chosen) {
      pick(out.payload);
      if (request.kind == PopupKind::list && request.on_row) from_row = request.row;
    }
    if (out.code == chrome::PopupCode::chosen || out.code == chrome::PopupCode::closed)
      popup.reset();
  }

  // Window-wide shortcuts, only when nothing else picked a command.
  if (!mainwindow::popup_up(*this) && !picked)
    if (auto c = mainwindow::shortcut(ui)) pick(*c);
  if (picked) {
    run(*picked, from_row, ui.context());
    ui.request_repaint();
  }
}

}  // namespace skerrydownloadmanager::app
