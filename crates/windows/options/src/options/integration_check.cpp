// The "Test browser integration" window: each line of the check with its mark, and for the first
// failing one the help page and, where this copy can be registered, the set-up.
#include <algorithm>
#include <array>

#include "bodies.hpp"
#include "draw.hpp"
#include "jvr_platform/data_dir.hpp"
#include "skerrydownloadmanager/dialogs/body.hpp"
#include "skerrydownloadmanager/help/help.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/winui/button.hpp"
#include "skerrydownloadmanager/winui/button_widths.hpp"
#include "skerrydownloadmanager/winui/fields.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::options {

// Sums the same steps test_body advances by: 120 fixed, 22 for a check and 18 more for one with a
// detail. Five checks, two of them with details, give 120 + 110 + 36 = 266. test_body places its
// buttons up from this height, so a step changed in one function has to change in the other.
float test_height(const sub::Test& d) {
  const auto details =
      std::ranges::count_if(d.checks, [](const auto& c) { return c.detail.has_value(); });
  return 120 + 22 * float(d.checks.size()) + 18 * float(details);
}

// Draws one frame and returns open until Close, Escape or Enter. set_up is raised here but never
// cleared, and raising it doesn't close the window, so the caller has to start it at false and act
// on it.
dialogs::Code test_body(tk::Ui& ui, float width, tk::Pos2 o, const sub::Test& d, bool& set_up) {
  using palette::Role;
  winui::Painter p = dialogs::body::painter(ui, o, width);
  const palette::Colour text = draw::colour(Role::text);
  float y = 0;
  for (std::size_t i = 0; i < d.checks.size(); ++i) {
    const extension::Check& c = d.checks[i];
    y += 22;
    winui::text(p, o.x + 14, o.y + y, c.ok ? "\u2714" : "\u2716",
                draw::colour(c.ok ? Role::success : Role::error));
    const tk::Rect line = winui::text(p, o.x + 34, o.y + y, c.text, text);
    // The index keeps the ids apart when two checks carry the same text.
    winui::readable(ui, line, "test-line-" + std::to_string(i),
                    std::string(c.ok ? "\u2714 " : "\u2716 ") + c.text);
    if (c.detail) {
      y += 18;
      // The text starts at 34 and stops 14 short of 440, which leaves 392.
      const std::string cut =
          winui::ellipsize_middle(ui.context(), winui::tahoma(), *c.detail, 440 - 14 - 34);
      const tk::Rect drawn = winui::text(p, o.x + 34, o.y + y, cut, text);
      if (cut != *c.detail) winui::full_on_hover(ui, drawn, "test-detail", *c.detail);
    }
  }

  const float h = test_height(d);
  // Only the first failure counts: if it has no help page, no help button shows, even when a later
  // failing check has one.
  const auto failed = std::ranges::find_if(d.checks, [](const auto& c) { return !c.ok; });
  if (failed != d.checks.end() && failed->help) {
    const bool offer = *failed->help == "not-installed" &&
                       !jvr_platform::portable_dir().has_value() && !extension::temporary_copy();
    std::vector<winui::DesignedButton> row{{"How to fix it", 14, 110}};
    if (offer) row.push_back({"Set it up", 132, 110});
    const auto placed = winui::button_row_from_left(ui.context(), row, 8, 345, 200);
    if (winui::button_or_reason(
            ui, dialogs::body::at(o, width, placed[0].x, h - 46, placed[0].width, 25),
            "How to fix it", winui::ButtonKind::normal, help::no_site_reason())
            .clicked)
      help::open_page("browser-help.md#" + *failed->help);
    // placed has a second entry only when offer put one in the row, so offer has to be tested
    // before placed[1] is read.
    if (offer &&
        winui::button(ui, dialogs::body::at(o, width, placed[1].x, h - 46, placed[1].width, 25),
                      "Set it up", winui::ButtonKind::normal, false, false, 0)
            .clicked)
      set_up = true;
  }
  const bool close = winui::button(ui, dialogs::body::at(o, width, 353, h - 46, 73, 25), "Close",
                                   winui::ButtonKind::default_, true, false, 0)
                         .clicked;
  if (close || dialogs::body::take_key(ui, tk::Key::Escape, false) ||
      dialogs::body::take_key(ui, tk::Key::Enter, false))
    return dialogs::Code::closed;
  return dialogs::Code::open;
}

}  // namespace skerrydownloadmanager::options
