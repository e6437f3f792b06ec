/*
 * Asks what to do with an address that is already in the list and answers with a number from 1 to
 * 3. The choice is kept in the record between passes, and clicks, the radio group's keys and the
 * plain arrow keys all change that one value. OK or Enter returns it; Cancel or Escape returns
 * none. Once the window has been drawn, the outcome is also written to state, so the record itself
 * tells how the question ended.
 */
#include "skerrydownloadmanager/dialogs/duplicate.hpp"

#include <array>

#include "kiln_i18n/bidi.hpp"
#include "skerrydownloadmanager/dialogs/body.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/winui/button.hpp"
#include "skerrydownloadmanager/winui/check_input.hpp"
#include "skerrydownloadmanager/winui/checks.hpp"
#include "skerrydownloadmanager/winui/fields.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::dialogs {

Outcome<std::uint8_t> Duplicate::show(tk::Ui& main) {
  // A choice's number is its position plus one, and that number is what the caller receives.
  // Reordering the texts changes what the answers mean.
  constexpr std::array<std::string_view, 3> kChoices{
      "Add the duplicate with a numbered file name",
      "Add the duplicate and overwrite the existing file",
      "If existing file is complete, show download complete dialog; otherwise resume it."};
  Outcome<std::uint8_t> shown = question<std::uint8_t>(
      main, "duplicate", std::string(i18n::t("Duplicate download link")), {460, 156}, false,
      [&](tk::Ui& ui, float width, tk::Pos2 corner) -> Outcome<std::uint8_t> {
        const auto& colours = theme::colors();
        winui::Painter p = body::painter(ui, corner, width);
        // Gives the drawn text the same horizontal mapping that body::at gives the controls, so
        // that both stay aligned.
        auto x_of = [&](float x) { return body::at(corner, width, x, 0, 0, 0).min.x; };
        const std::string_view intro = i18n::t("This address is already in the list of downloads:");
        winui::text(p, x_of(11), corner.y + 21, intro, colours[palette::Role::text]);
        winui::readable(ui, body::at(corner, width, 11, 8, 438, 13), "duplicate-intro", intro);
        // The isolate marks keep a name in a right-to-left script from reordering the text around
        // it. They are for drawing only: the readable label below gets the bare name.
        const std::string name = kiln_i18n::wrap(kiln_i18n::kFsi, file_name);
        winui::fit(p, x_of(11), corner.y + 39, name, colours[palette::Role::text], x_of(449),
                   "duplicate-name");
        winui::readable(ui, body::at(corner, width, 11, 26, 438, 13), "duplicate-file", file_name);
        std::array<tk::Response, 3> radios;
        for (std::size_t i = 0; i < kChoices.size(); ++i) {
          // The rows are 20 apart, at 52, 72 and 92. choice counts from 1 and i from 0, hence the
          // added one.
          radios[i] = winui::radio_light_until(ui, corner.x + 14, corner.y + 52 + 20 * float(i),
                                               choice == i + 1, kChoices[i], true);
          if (radios[i].clicked) choice = static_cast<std::uint8_t>(i + 1);
        }
        if (auto moved = winui::radio_keys(ui, radios)) {
          choice = static_cast<std::uint8_t>(*moved + 1);
        } else {
          // The keyboard starts on the default button: the arrows still move the choice.
          if (body::take_key(ui, tk::Key::ArrowDown, false) && choice < kChoices.size()) ++choice;
          // Both arrows stop at the ends and don't wrap round, so choice stays within 1 to 3.
          if (body::take_key(ui, tk::Key::ArrowUp, false) && choice > 1) --choice;
        }
        const tk::Response ok = winui::button(
            ui, body::at(corner, width, 295, 124, body::kButtonWidth, body::kButtonHeight), "OK",
            winui::ButtonKind::default_, true, false, 0);
        const tk::Response cancel = winui::button(
            ui, body::at(corner, width, 376, 124, body::kButtonWidth, body::kButtonHeight),
            "Cancel", winui::ButtonKind::normal, false, false, 0);
        if (cancel.clicked || body::take_key(ui, tk::Key::Escape, false)) return Closed{};
        if (ok.clicked || body::take_key(ui, tk::Key::Enter, false))
          return Done<std::uint8_t>{choice};
        return Open{};
      });
  // While the window is still open neither test matches, and state keeps its former value.
  if (std::holds_alternative<Closed>(shown)) state = State::Cancelled;
  if (std::holds_alternative<Done<std::uint8_t>>(shown)) state = State::Answered;
  return shown;
}

}  // namespace skerrydownloadmanager::dialogs
