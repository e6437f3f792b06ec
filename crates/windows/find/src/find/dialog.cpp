/*
 * Draws the Find window's form over a query it edits in place and turns each frame into open, done
 * or closed. show hosts body in a dialog window and translates its outcome for the caller. Within
 * body the text box and ticks come first, then can_run judges the query, and outcome_of weighs the
 * buttons and keys. The rules for running, placing the button and closing are free functions
 * without a Ui, so they can be checked as plain tables.
 */
#include "skerrydownloadmanager/find/dialog.hpp"

#include <algorithm>
#include <cmath>

#include "kiln_text/ascii.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/winui/button.hpp"
#include "skerrydownloadmanager/winui/checks.hpp"
#include "skerrydownloadmanager/winui/edit.hpp"
#include "skerrydownloadmanager/winui/focus.hpp"
#include "skerrydownloadmanager/winui/look.hpp"
#include "skerrydownloadmanager/winui/structure.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/window_painter.hpp"

namespace skerrydownloadmanager::find {
namespace {

constexpr float kButtonWidth = 73;
// The room between the left margin of 11 and the limit of 190 that find_button_left keeps.
constexpr float kWidestFind = 179;
constexpr float kButtonHeight = 21;

// A logical rectangle as the screen rectangle of the current surface.
tk::Rect screen(float x, float y, float w, float h) {
  // With an axis set, the rectangle is mirrored about it and keeps its width. For an axis of 345,
  // x 11 and width 324 give the span from 10 to 334.
  const auto s = winui::axis();
  if (!s) return tk::Rect::from_size({x, y}, {w, h});
  return {{*s - x - w, y}, {*s - x, y + h}};
}

}  // namespace

// Trims the text as Query::matches does, so a query that passes here is not turned down there as
// blank.
bool can_run(const Query& query) {
  return !kiln_text::trim_ascii(query.text).empty() &&
         (query.in_name || query.in_description || query.in_address);
}

// Centres the button on a place 73 wide that starts at 73, rounded down to a whole unit. The right
// edge may not pass 190, which leaves 8 before Cancel at 198, and the left edge may not go below
// 11. Width 120 gives floor(49.5) = 49; width 179 would centre at 20 but is held at 11.
float find_button_left(float x, float width) {
  return x + std::max(11.0F, std::min(std::floor((kButtonWidth - width) / 2 + kButtonWidth),
                                      190.0F - width));
}

// Closing wins over finding when both arrive in one frame. Find and Enter are ignored while the
// query cannot run, and the window stays open.
Outcome outcome_of(bool cancel, bool escape, bool runnable, bool find, bool enter) {
  if (cancel || escape) return Outcome::closed;
  if (runnable && (find || enter)) return Outcome::done;
  return Outcome::open;
}

// Only the query is carried over; focus_asked starts false again, so a new window puts the focus
// in its text box.
Find Find::make(const std::optional<Query>& previous) {
  Find f;
  if (previous) f.query = *previous;
  return f;
}

Outcome Find::body(tk::Ui& ui, float x, float y) {
  winui::Painter p = winui::window_painter(ui);
  const auto& pal = winui::look().palette();
  winui::text(p, x + 11, y + 21, i18n::t("Find:"), pal[palette::Role::text]);
  const tk::Response box =
      winui::edit_light_with(ui, screen(x + 11, y + 31, 324, 23), query.text, true, false);
  // Asked for once only. A request on every frame would pull the focus back whenever the user
  // moved to another control.
  if (!focus_asked) {
    focus_asked = true;
    ui.request_focus(box.id);
  }
  winui::checkbox_light_until(ui, x + 11, y + 60, query.in_name,
                              i18n::t("File name or part of the name"), true);
  winui::checkbox_light_until(ui, x + 11, y + 82, query.in_description,
                              i18n::t("Description or part of the description"), true);
  winui::checkbox_light_until(ui, x + 11, y + 104, query.in_address,
                              i18n::t("Site name/Download link/Parent web page/Referer"), true);
  winui::etched_h(p, x + 11, y + 143, 324);
  winui::checkbox_light_until(ui, x + 23, y + 159, query.match_case, i18n::t("Match case"), true);
  winui::checkbox_light_until(ui, x + 23, y + 180, query.whole, i18n::t("Match whole string only"),
                              true);

  // Worked out after the box and the ticks have been handled, so the button and Enter go by the
  // query as this frame leaves it.
  const bool runnable = can_run(query);
  // A longer translation widens the button, but the clamp keeps it between 73 and 179 so that it
  // still fits left of Cancel.
  const float width = std::clamp(winui::label_width(ui.context(), i18n::t("Find"), kButtonWidth),
                                 kButtonWidth, kWidestFind);
  const tk::Rect find_rect = screen(find_button_left(x, width), y + 207, width, kButtonHeight);
  tk::Response find = winui::button(
      ui, find_rect, "Find", runnable ? winui::ButtonKind::default_ : winui::ButtonKind::disabled,
      false, false, 0);
  find = winui::why_disabled(ui, find, !runnable, i18n::t(kCannotRun));
  const tk::Response cancel =
      winui::button(ui, screen(x + 198, y + 207, kButtonWidth, kButtonHeight), "Cancel",
                    winui::ButtonKind::normal, false, false, 0);
  return outcome_of(cancel.clicked, winui::escape_pressed(ui), runnable, runnable && find.clicked,
                    winui::enter_pressed(ui));
}

dialogs::Outcome<dialogs::Nothing> Find::show(tk::Ui& main) {
  return dialogs::window<dialogs::Nothing>(
      main, "find", std::string(i18n::t("Find file")), kWindowSize, false,
      [&](tk::Ui& w, float, tk::Pos2 corner) -> dialogs::Outcome<dialogs::Nothing> {
        // Done carries no data, so the caller takes the search from this object's query. The open
        // case breaks out to the return below.
        switch (body(w, corner.x, corner.y)) {
          case Outcome::done:
            return dialogs::Done<dialogs::Nothing>{};
          case Outcome::closed:
            return dialogs::Closed{};
          case Outcome::open:
            break;
        }
        return dialogs::Open{};
      });
}

}  // namespace skerrydownloadmanager::find
