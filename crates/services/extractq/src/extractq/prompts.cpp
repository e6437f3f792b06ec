// The two questions the extraction queue asks: an archive's password, and 7-Zip missing.
#include <array>

#include "kiln_i18n/bidi.hpp"
#include "kiln_i18n/fill.hpp"
#include "skerrydownloadmanager/dialogs/body.hpp"
#include "skerrydownloadmanager/dialogs/window.hpp"
#include "skerrydownloadmanager/extractq/extractq.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/launch/launch.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/winui/access.hpp"
#include "skerrydownloadmanager/winui/button.hpp"
#include "skerrydownloadmanager/winui/button_widths.hpp"
#include "skerrydownloadmanager/winui/edit.hpp"
#include "skerrydownloadmanager/winui/fields.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::extractq {
namespace {

constexpr std::string_view kSevenZipSite = "https://www.7-zip.org/";

}  // namespace

// Draws one frame and is called again while the answer is Open. The typed text, the wrong flag and
// the focus flag live in the struct because nothing else carries them from frame to frame.
dialogs::Outcome<std::optional<std::string>> PasswordDialog::show(tk::Ui& main,
                                                                  std::string_view name) {
  namespace body = dialogs::body;
  using Answer = std::optional<std::string>;
  // The name is wrapped in U+2068, the first strong isolate, so that a right-to-left file name
  // cannot reorder the sentence around it.
  const std::string line =
      kiln_i18n::fill(i18n::t(wrong ? "Wrong password for {name}. Type it again:"
                                    : "{name} is protected by a password:"),
                      {{"name", kiln_i18n::wrap(0x2068, name)}});
  // The layout keeps 11 units clear on both sides of the 380 wide window: the line ends at 369,
  // and the box starts at 11 and is 358 wide, which ends at 369 too.
  return dialogs::question<Answer>(
      main, "archive-password", std::string(i18n::t("Archive password")), {380, 112}, false,
      [&](tk::Ui& ui, float width, tk::Pos2 corner) -> dialogs::Outcome<Answer> {
        using palette::Role;
        const auto& colours = theme::colors();
        winui::Painter p = body::painter(ui, corner, width);
        const tk::Rect drawn = winui::fit(p, corner.x + 11, corner.y + 21, line,
                                          colours[wrong ? Role::error : Role::text], corner.x + 369,
                                          "archive-password-line");
        // The full sentence is handed over here, whatever room the drawn line had.
        winui::readable(ui, drawn, "archive-password-prompt", line);
        const tk::Rect box = body::at(corner, width, 11, 31, 358, 23);
        // The box is named for what it asks, never by the prompt line above it.
        winui::remember_caption(ui, i18n::t("Archive password"),
                                {{box.min.x, box.min.y - 1}, {box.min.x + 1, box.min.y}});
        const tk::Response edited = winui::edit_light_with(ui, box, text, true, true);
        // Focus is requested on the first frame alone; a request on every frame would pull it back
        // from the buttons. A prompt taken from the waiting queue starts with the flag unset and
        // so gets the focus in its turn.
        if (!focused) {
          focused = true;
          ui.request_focus(edited.id);
        }
        static constexpr std::array<winui::FitButton, 2> kButtons{{
            {"Extract", 73},
            {"Cancel", 73},
        }};
        const auto placed = winui::buttons_to_right(ui.context(), 369, 8, kButtons, 160);
        // Read after the edit box has run. An empty password cannot be sent: the button is
        // disabled, and Enter is tested together with this flag below.
        const bool ready = !text.empty();
        const tk::Response extract = winui::button(
            ui, body::at(corner, width, placed[0].x, 80, placed[0].width, 21), "Extract",
            ready ? winui::ButtonKind::default_ : winui::ButtonKind::disabled, false, false, 0);
        const tk::Response cancel =
            winui::button(ui, body::at(corner, width, placed[1].x, 80, placed[1].width, 21),
                          "Cancel", winui::ButtonKind::normal, false, false, 0);
        // Tested before Extract, so cancelling wins when both arrive in one frame. Done with an
        // empty optional means no password, which the queue takes as giving the archive up.
        if (cancel.clicked || body::take_key(ui, tk::Key::Escape, false))
          return dialogs::Done<Answer>{std::nullopt};
        // The exchange hands the password over and leaves the dialog's own text empty.
        if (ready && (extract.clicked || body::take_key(ui, tk::Key::Enter, false)))
          return dialogs::Done<Answer>{std::exchange(text, std::string())};
        return dialogs::Open{};
      });
}

// Keeps no state between frames beyond the name, which is why it can be const. As in the password
// prompt, the name is isolated against changes of text direction.
dialogs::Outcome<std::monostate> ToolDialog::show(tk::Ui& main) const {
  namespace body = dialogs::body;
  const std::string said = kiln_i18n::fill(
      i18n::t("{name} is a 7z or RAR archive. JVR extracts those with 7-Zip, which isn't "
              "installed."),
      {{"name", kiln_i18n::wrap(0x2068, name)}});
  return dialogs::question<std::monostate>(
      main, "needs-7zip", std::string(i18n::t("7-Zip needed")), {400, 118}, false,
      [&](tk::Ui& ui, float width, tk::Pos2 corner) -> dialogs::Outcome<std::monostate> {
        using palette::Role;
        const auto& colours = theme::colors();
        winui::Painter p = body::painter(ui, corner, width);
        const int lines = winui::paragraph(p, corner.x + 11, corner.y + 21, said,
                                           colours[Role::text], corner.x + 389, 14);
        // The height follows the number of lines the paragraph took, at 14 each: two lines give a
        // readable area 28 high.
        winui::readable(ui, body::at(corner, width, 11, 10, 378, 14.f * float(lines)),
                        "needs-7zip-text", said);
        winui::paragraph(p, corner.x + 11, corner.y + 56,
                         i18n::t("Install 7-Zip (free), then right-click the download and "
                                 "choose Extract."),
                         colours[Role::text_muted], corner.x + 389, 14);
        static constexpr std::array<winui::RowButton, 2> kButtons{{
            {"Get 7-Zip", winui::ButtonKind::normal},
            {"OK", winui::ButtonKind::default_},
        }};
        const auto pressed = winui::buttons_light_right(ui, corner.x, corner.y, 389, 86, kButtons);
        // There is no return here, so the window stays up with its instructions while the page
        // opens. Enter and Escape both count as OK, as there is nothing to cancel.
        if (pressed[0].clicked) launch::open_page(std::string(kSevenZipSite));
        if (pressed[1].clicked || body::take_key(ui, tk::Key::Escape, false) ||
            body::take_key(ui, tk::Key::Enter, false))
          return dialogs::Done<std::monostate>{};
        return dialogs::Open{};
      });
}

}  // namespace skerrydownloadmanager::extractq
