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
#include "skerrydownloadmanager/chrome/cues.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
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
void keep_shown(selection::Selection& selection, const std::vector<std::uint64_t>& shown) {
  if (selection.drag_base) return;
  const std::unordered_set<std::uint64_t> ids(shown.begin(), shown.end());
  std::erase_if(selection.selected, [&](std::uint64_t id) { return !ids.contains(id); });
  if (selection.cursor && !ids.contains(*selection.cursor)) selection.cursor.reset();
  if (selection.anchor && !ids.contains(*selection.anchor)) selection.anchor.reset();
}

bool filter_set(const list::ListState& state) {
  return std::ranges::any_of(state.filters, [](const auto& f) { return f.has_value(); });
}

}  // namespace

void App::paint(tk::Ui& ui) {
  mainwindow::State& st = main_state;
  if (!st.images) st.images = std::make_unique<tk::Images>(ui.context());
  const tk::Rect whole = ui.info().inner_rect.value_or(tk::Rect{});
  const float x0 = 0, y0 = 0, x1 = whole.width(), y1 = whole.height();
  std::optional<Cmd> picked;
  const auto pick = [&](Cmd c) { picked = std::move(c); };

  auto surface = winui::Surface::enter_if(i18n::rtl(), x0, x1);
  const bool drawn_caption = mainwindow::caption_mode(ui, st);
  const float top = drawn_caption ? y0 + 32 : y0;

  // The menu bar's band; its menus come with the menu bar itself.
  mainwindow::menu_band(ui, x0, x1, top);

  const auto buttons = mainwindow::tool_buttons(*this);
  if (const auto click = mainwindow::toolbar(ui, *st.images, buttons, x0, x1, top + 20)) {
    if (click->arrow) {
      const mainwindow::PopupKind kinds[] = {mainwindow::PopupKind::Torrent,
                                             mainwindow::PopupKind::QueueStart,
                                             mainwindow::PopupKind::QueueStop};
      const std::size_t which = click->button == 1 ? 0 : click->button == 9 ? 1 : 2;
      mainwindow::open_popup(st,
                             mainwindow::Popup{.kind = kinds[which], .x = click->x, .y = top + 85});
    } else {
      pick(buttons[click->button].command);
    }
  }

  // The category pane and its splitter.
  const float body = top + 90;
  float list_left = x0 + 6;
  if (show_categories) {
    const float w = mainwindow::pane_width(settings.categories_width, x1 - x0);
    const auto rows = mainwindow::tree_rows(*this);
    const bool keys_free = !mainwindow::popup_up(st) && !ui.focused();
    // Tab moves the keyboard between the tree and the list.
    if (keys_free && (mainwindow::take_press(ui, tk::Key::Tab, {}) ||
                      mainwindow::take_press(ui, tk::Key::Tab, {.shift = true}))) {
      st.tree_focus = !st.tree_focus;
      st.list_focus = !st.tree_focus;
      chrome::show_cues(ui);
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
  keep_shown(selection, ids);
  if (st.last_view_shown != view) {
    list_state.scroll_to = 0;
    st.last_view_shown = view;
  }
  const tk::Rect list_rect{{list_left, body}, {x1 - 7, y1 - 26}};
  const std::optional<tk::Rect> inner = mainwindow::paint_list_area(ui, list_rect, rows.size());
  // The drop target reports acceptable data over the window.
  if (ui.info().drop_hover) mainwindow::drop_outline(ui, list_rect);
  if (rows.empty()) {
    const auto why =
        mainwindow::empty_case(filter_set(list_state), !view_ids().empty(), !items.empty());
    if (auto c = mainwindow::empty_state(ui, inner.value_or(list_rect), why)) pick(*c);
  }
  std::optional<std::string> reading;
  if (const std::filesystem::path* first = importing.first_pending())
    reading = kiln_i18n::fill(i18n::t("Reading {file}..."),
                              {{"file", i18n::isolate(first->filename().string())}});
  mainwindow::status_strip(ui, x0, x1, y1,
                           mainwindow::strip_left(ids.size(), selection.selected.size()),
                           mainwindow::strip_right(reading, activity(items)));

  // Window-wide shortcuts, only when nothing else picked a command.
  if (!mainwindow::popup_up(st) && !picked)
    if (auto c = mainwindow::shortcut(ui)) pick(*c);
  if (picked) run(*picked, std::nullopt, ui.context());
}

}  // namespace skerrydownloadmanager::app
