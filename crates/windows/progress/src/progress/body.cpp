// The window's content: the tab strip and its menu, the current page, the bar, the buttons and
// the details area.
#include <algorithm>
#include <cmath>

#include "jvr_engine/download/snapshot.hpp"
#include "progress/place.hpp"
#include "skerrydownloadmanager/chrome/popup.hpp"
#include "skerrydownloadmanager/dialogs/body.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/launch/launch.hpp"
#include "skerrydownloadmanager/progress/progress.hpp"
#include "skerrydownloadmanager/progress/tables.hpp"
#include "skerrydownloadmanager/progress/torrent_page.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/winui/button.hpp"
#include "skerrydownloadmanager/winui/button_widths.hpp"
#include "skerrydownloadmanager/winui/meter.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"
#include "skerrydownloadmanager/winui/tabs.hpp"

namespace skerrydownloadmanager::progress {
namespace {

using palette::Role;
using Pos = std::array<float, 2>;

// The torrent details area starts this far below the connection view's place.
constexpr float kTorrentArea = 40;

// The index of a title is the tab number that current_tab and hidden_tabs store, so reordering
// this list would change what the stored numbers mean. The titles stay in English because they
// also identify the tab items; the strip draws their translations.
constexpr std::string_view kTabTitles[] = {"Download status", "Speed Limiter",
                                           "Options on completion"};

// Shift+F10 or the menu key, taken from the input.
bool menu_key_pressed(tk::Ui& ui) {
  auto& events = ui.events();
  for (auto it = events.begin(); it != events.end(); ++it)
    if (const auto* k = std::get_if<tk::ev::Key>(&*it); k && k->pressed) {
      const tk::Modifiers& m = k->modifiers;
      // Shift must be the only modifier held: Ctrl+Shift+F10, for instance, stays in the queue.
      const bool shift_only = m.shift && !m.ctrl && !m.alt && !m.command;
      if ((k->key == tk::Key::F10 && shift_only) ||
          (k->key == tk::Key::Menu && dialogs::body::plain(m))) {
        // The erase invalidates the iterator, so the function returns at once; a second press in
        // the same frame stays queued.
        events.erase(it);
        return true;
      }
    }
  return false;
}

bool finishing_phase(const jvr_engine::download::Snapshot* s) {
  using jvr_engine::download::RunState;
  // A null snapshot counts as not finishing, so a true result also tells the caller that the
  // snapshot may be dereferenced.
  return s && (s->state == RunState::Verifying || s->state == RunState::Merging);
}

}  // namespace

Action Progress::body(tk::Ui& ui, float x, float y, const model::Item& item,
                      const jvr_engine::download::Snapshot* snapshot,
                      std::optional<double> fraction) {
  const palette::Palette& colours = theme::colors();
  sync_rename_from_item(item);
  // While a typed name waits for its autosave, a repaint is requested just after the wait ends, so
  // the poll runs again even if no input arrives.
  if (const auto wait = poll_rename_autosave(Clock::now()))
    ui.request_repaint(std::chrono::duration<double>(*wait + place::kRepaintSlack));

  // Tabs.
  std::vector<std::uint8_t> ids;
  std::vector<std::string> titles;
  // ids and titles grow together, so a position in the strip maps back to a tab number. With tab 1
  // hidden, ids is {0, 2} and position 1 means tab 2.
  for (std::uint8_t i = 0; i < std::size(kTabTitles); ++i)
    if (std::ranges::find(hidden_tabs, i) == hidden_tabs.end()) {
      ids.push_back(i);
      titles.emplace_back(i18n::t(kTabTitles[i]));
    }
  const std::vector<winui::TabPlace> places = winui::tab_row(ui.context(), titles, 20, 524);
  std::vector<winui::TabItem> items;
  for (std::size_t i = 0; i < places.size(); ++i)
    items.push_back({kTabTitles[ids[i]],
                     {places[i].left - 2, places[i].right + 2},
                     {places[i].left, places[i].right}});
  // A current tab that is hidden or unknown falls back to tab 0. Position 0 matches it because the
  // hiding step below only runs for a tab other than 0.
  const auto here = std::ranges::find(ids, current_tab);
  const std::size_t selected = here == ids.end() ? 0 : std::size_t(here - ids.begin());
  if (here == ids.end()) current_tab = 0;
  // The strip answers with a position, not a tab number, so it goes through ids. Pages are drawn
  // after this, so a click switches the page in the same frame.
  if (const auto chosen =
          winui::tabs_light(ui, {x, y}, place::sized(x + 18, y + 8, 514, 193), items, selected))
    if (*chosen < ids.size()) current_tab = ids[*chosen];

  // The strip's menu.
  const tk::Rect strip = place::sized(x + 18, y + 6, 514, 22);
  // The key holds the download's id, so each window has its own menu. The position stored under it
  // is also the open flag: the menu is shown for as long as a value is there.
  const tk::Id menu_key = tk::Id::of("progress-tab-menu", id);
  for (const tk::Event& e : ui.events())
    if (const auto* b = std::get_if<tk::ev::PointerButton>(&e))
      if (b->pressed && b->button == tk::PointerButton::Secondary && strip.contains(b->pos))
        ui.memory().set(menu_key, Pos{b->pos.x, b->pos.y});
  // From the keyboard, while a tab of the strip has the focus: under that tab.
  if (const auto focused = ui.focused())
    if (const tk::AccessNode* n = ui.access().find(*focused); n && strip.contains(n->rect.center()))
      if (menu_key_pressed(ui))
        ui.memory().set(menu_key,
                        Pos{winui::axis() ? n->rect.max.x : n->rect.min.x, n->rect.max.y});
  if (const auto at = ui.memory().get<Pos>(menu_key)) {
    using E = chrome::MenuEntry<int>;
    chrome::PopupOutcome<int> out;
    chrome::popup(out, ui, "progress-tab-menu-" + std::to_string(id), (*at)[0], (*at)[1],
                  std::vector<E>{E::Item{"&Show hidden tabs", 1, !hidden_tabs.empty()}},
                  chrome::ShortcutOf<int>{});
    if (out.code == chrome::PopupCode::chosen) {
      // All hidden tabs come back together. The strip of this frame is already drawn, so they need
      // another frame to appear.
      hidden_tabs.clear();
      ui.request_repaint();
    }
    // A choice ends the menu as well as a dismissal; without the removal it would open again on
    // the next frame.
    if (out.code != chrome::PopupCode::open) ui.memory().remove(menu_key);
  }

  // The page.
  if (current_tab == 0) {
    status_page(ui, x, y, item, snapshot, fraction);
  } else {
    if (current_tab == 1)
      limiter_page(ui, x, y, item);
    else
      completion_page(ui, x, y, item);
    if (hide_tab(ui, x, y)) {
      // The lookup keeps a tab from being listed twice. The page then returns to tab 0, and a
      // repaint follows because the strip above still shows the hidden tab.
      if (std::ranges::find(hidden_tabs, current_tab) == hidden_tabs.end())
        hidden_tabs.push_back(current_tab);
      current_tab = 0;
      ui.request_repaint();
    }
  }

  // The bar.
  winui::Painter p{ui, tk::Layer::Middle, {{x, y}, {x + 548, y + 1e5f}}, winui::axis()};
  // While verifying or merging, the bar shows that phase's own fraction, clamped to 0 to 1, in the
  // accent colour. Otherwise it shows the glided fraction, and an unknown one as an empty bar.
  if (finishing_phase(snapshot))
    winui::meter_in(p, place::sized(x + 17, y + 208, 513, 16),
                    float(std::clamp(snapshot->fraction.value_or(0), 0.0, 1.0)),
                    colours[Role::accent]);
  else
    winui::meter_in(p, place::sized(x + 17, y + 208, 513, 16), fraction ? float(*fraction) : 0.f,
                    colours[Role::meter_fill]);

  // The buttons.
  const bool stopped = item.status == model::Status::Stopped || item.status == model::Status::Error;
  const bool web_page = item.status == model::Status::Error && item.web_page().has_value();
  const std::string_view details_label = details_shown ? "<< Hide details" : "Show details >>";
  // The buttons below take their places with at++, so they must be drawn in the order they are
  // added here. Resume or Pause is placed[2] when "Open in browser" is present and placed[1] when
  // it is not.
  std::vector<winui::DesignedButton> designed{{details_label, 30, 138}};
  if (web_page) designed.push_back({"Open in browser", 176, 127});
  designed.push_back({stopped ? "Resume" : "Pause", 311, 82});
  designed.push_back({"Cancel", 422, 73});
  const std::vector<winui::Placed> placed = winui::button_row(ui.context(), designed, 8, 30, 200);
  auto rect_of = [&](std::size_t i) {
    return place::sized(x + placed[i].x, y + 234, placed[i].width, 22);
  };
  Action out = action::None{};
  std::size_t at = 0;
  // At most one button of this row is the default: this one away from the status tab, "Open in
  // browser" on the status tab when it is shown.
  const auto details_kind =
      current_tab != 0 ? winui::ButtonKind::default_ : winui::ButtonKind::normal;
  if (winui::button(ui, rect_of(at++), details_label, details_kind, false, false, 0).clicked)
    details_shown = !details_shown;
  if (web_page) {
    const auto kind = current_tab == 0 ? winui::ButtonKind::default_ : winui::ButtonKind::normal;
    if (winui::button(ui, rect_of(at++), "Open in browser", kind, false, false, 0).clicked)
      launch::open_page(item.url.str());
  }
  // A queued or complete download has nothing to pause or resume here: the button is drawn
  // disabled and its click is also ignored.
  const bool frozen =
      item.status == model::Status::Queued || item.status == model::Status::Complete;
  if (winui::button(ui, rect_of(at++), stopped ? "Resume" : "Pause",
                    frozen ? winui::ButtonKind::disabled : winui::ButtonKind::normal, false, false,
                    0)
          .clicked &&
      !frozen)
    out = stopped ? Action(action::Resume{}) : Action(action::Pause{});
  // Drawn last, so Cancel replaces a Pause or Resume clicked in the same frame.
  if (winui::button(ui, rect_of(at++), "Cancel", winui::ButtonKind::normal, false, false, 0)
          .clicked)
    out = action::Cancel{};

  // The details.
  if (details_shown && !item.torrent) {
    segment_bar(ui, x, y, shown_pieces, item.size);
    connections(ui, x, y, snapshot);
  } else if (details_shown) {
    torrent_details(ui, p, x, y + kTorrentArea, item);
  }
  // Only Pause, Resume and Cancel leave through this value. The details toggle and the web page
  // are handled on the spot, and it stays None when no such button was clicked.
  return out;
}

}  // namespace skerrydownloadmanager::progress
