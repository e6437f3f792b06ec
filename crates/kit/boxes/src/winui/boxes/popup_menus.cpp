/*
 * Connects show_popup to the chrome popup: entries become rows, and the popup's result code is
 * turned back into a PopupOutcome. Nothing here takes effect until use_popup_menus installs the
 * hook.
 */
#include <string>
#include <vector>

#include "skerrydownloadmanager/chrome/cursor.hpp"
#include "skerrydownloadmanager/chrome/menu.hpp"
#include "skerrydownloadmanager/chrome/popup.hpp"
#include "skerrydownloadmanager/winui/edit_menu.hpp"

namespace skerrydownloadmanager::winui {

namespace {

std::vector<chrome::Row> rows_of(std::span<const MenuItem> entries) {
  std::vector<chrome::Row> rows;
  rows.reserve(entries.size());
  // Separators get a row too, so a row's index is also the index of its entry; chrome_popup relies
  // on this to find the command.
  for (const MenuItem& m : entries) {
    chrome::Row r;
    if (m.separator) {
      r.kind = chrome::Row::Kind::separator;
    } else {
      // The popup may keep labels past this frame; the few labels here are interned once.
      r.label = chrome::label(m.label);
      r.enabled = m.enabled;
    }
    rows.push_back(std::move(r));
  }
  return rows;
}

PopupOutcome chrome_popup(tk::Ui& ui, std::string_view name, tk::Pos2 at,
                          std::span<const MenuItem> entries) {
  // The flag must be taken before the rows are shown, so that keyboard mode is on for this call.
  if (take_keyboard_opening(ui, name)) chrome::start_keyboard(ui, name);
  const chrome::RowsOutcome r = chrome::popup_rows(ui, name, at.x, at.y, rows_of(entries));
  switch (r.code) {
    case chrome::PopupCode::chosen:
      // A missing or out-of-range index counts as closed, not as a command.
      if (r.chosen && *r.chosen < entries.size())
        return {PopupKind::chosen, entries[*r.chosen].command};
      return {PopupKind::closed, 0};
    case chrome::PopupCode::closed:
      return {PopupKind::closed, 0};
    case chrome::PopupCode::step:
      // For a step the second field carries the direction, not a command.
      return {PopupKind::step, r.direction};
    case chrome::PopupCode::open:
      break;
  }
  return {};
}

}  // namespace

void use_popup_menus() {
  set_popup_hook(chrome_popup);
}

}  // namespace skerrydownloadmanager::winui
