// The question about a site that posted links: allow it, block it, or not now.
#include <array>

#include "kiln_i18n/bidi.hpp"
#include "kiln_i18n/fill.hpp"
#include "skerrydownloadmanager/cnl/cnl.hpp"
#include "skerrydownloadmanager/dialogs/body.hpp"
#include "skerrydownloadmanager/dialogs/window.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/winui/button.hpp"
#include "skerrydownloadmanager/winui/fields.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::cnl {

// Builds the sentence once per call, then lets the question window draw it and look for an answer
// in each pass. The result stays Open until a button or key decides.
dialogs::Outcome<Answer> SiteDialog::show(tk::Ui& main) const {
  namespace body = dialogs::body;
  // The count picks the singular or plural sentence. The site's name is wrapped in a Unicode
  // direction isolate (U+2068), so a name in a right-to-left script can't reorder the words around
  // it.
  const std::string asked =
      site ? kiln_i18n::fill(i18n::tn(count, "{site} wants to send {n} link to Link grabber.",
                                      "{site} wants to send {n} links to Link grabber."),
                             {{"site", kiln_i18n::wrap(0x2068, *site)}})
           : i18n::tn(count, "An unknown site wants to send {n} link to Link grabber.",
                      "An unknown site wants to send {n} links to Link grabber.");
  return dialogs::question<Answer>(
      main, "cnl-site", std::string(i18n::t("Click'n'Load")), {420, 116}, false,
      [&](tk::Ui& ui, float width, tk::Pos2 corner) -> dialogs::Outcome<Answer> {
        using palette::Role;
        const auto& colours = theme::colors();
        winui::Painter p = body::painter(ui, corner, width);
        // The line count sets the height of the readable area below: two lines make 28. The muted
        // note starts at a fixed 48, which leaves room for lines at 21 and 35.
        const int lines = winui::paragraph(p, corner.x + 11, corner.y + 21, asked,
                                           colours[Role::text], corner.x + 409, 14);
        winui::readable(ui, body::at(corner, width, 11, 10, 398, 14.f * float(lines)),
                        "cnl-site-text", asked);
        winui::paragraph(p, corner.x + 11, corner.y + 48,
                         i18n::t("Allow only sites you use. Nothing is looked up or downloaded "
                                 "before you add it in Link grabber."),
                         colours[Role::text_muted], corner.x + 409, 14);
        // The results are read by position below, so the order here and the indexes 0, 1 and 2
        // must change together.
        static constexpr std::array<winui::RowButton, 3> kButtons{{
            {"Allow", winui::ButtonKind::default_},
            {"Block", winui::ButtonKind::normal},
            {"Not now", winui::ButtonKind::normal},
        }};
        const auto pressed = winui::buttons_light_right(ui, corner.x, corner.y, 409, 84, kButtons);
        // Checked from the most cautious answer to the least: if several inputs arrive in one
        // pass, Block wins over Not now, and Allow comes last. Enter matches the default button.
        if (pressed[1].clicked) return dialogs::Done<Answer>{Answer::Block};
        if (pressed[2].clicked || body::take_key(ui, tk::Key::Escape, false))
          return dialogs::Done<Answer>{Answer::NotNow};
        if (pressed[0].clicked || body::take_key(ui, tk::Key::Enter, false))
          return dialogs::Done<Answer>{Answer::Allow};
        return dialogs::Open{};
      });
}

}  // namespace skerrydownloadmanager::cnl
