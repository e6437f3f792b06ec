/*
 * Draws two small windows, one frame per call, and returns Open until the user has decided.
 * QueuePick::show lets the controls write straight into chosen and start_now, and hands both back
 * on OK or Enter. cancel_waiting asks its yes-or-no question without keeping a choice between
 * frames, and FileInfo::show calls it when it is closed with downloads still waiting. Both draw
 * their controls first and read the keys last, with the refusing answer ahead of the confirming
 * one.
 */
#include "skerrydownloadmanager/dialogs/queue_pick.hpp"

#include "skerrydownloadmanager/dialogs/body.hpp"
#include "skerrydownloadmanager/dialogs/place.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/winui/button.hpp"
#include "skerrydownloadmanager/winui/checks.hpp"
#include "skerrydownloadmanager/winui/dropdown.hpp"
#include "skerrydownloadmanager/winui/fields.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::dialogs {

using palette::Role;

Outcome<std::pair<std::size_t, bool>> QueuePick::show(tk::Ui& main) {
  using Picked = std::pair<std::size_t, bool>;
  return window<Picked>(
      main, "queue-pick", std::string(i18n::t("Download later")), {340, 110}, false,
      [&](tk::Ui& ui, float width, tk::Pos2 corner) -> Outcome<Picked> {
        winui::Painter p = body::painter(ui, corner, width);
        winui::text_right_within(p, corner.x + 92, corner.y + 26, i18n::t("Add to queue:"),
                                 theme::colors()[Role::text], corner.x);
        // Views into names, in the same order, so the picked index fits names too.
        std::vector<std::string_view> shown(names.begin(), names.end());
        if (auto picked = winui::combo_light(ui, body::at(corner, width, 100, 12, 228, 21), shown,
                                             chosen, true, "queue-pick"))
          chosen = *picked;
        winui::checkbox_light_until(ui, corner.x + 100, corner.y + 44, start_now,
                                    i18n::t("Start the queue now"), true);
        const tk::Response ok = winui::button(
            ui, body::at(corner, width, 174, 78, body::kButtonWidth, body::kButtonHeight), "OK",
            winui::ButtonKind::default_, true, false, 0);
        const tk::Response cancel = winui::button(
            ui, body::at(corner, width, 255, 78, body::kButtonWidth, body::kButtonHeight), "Cancel",
            winui::ButtonKind::normal, false, false, 0);
        // Closed carries no pair, but chosen and start_now keep what the user set.
        if (cancel.clicked || body::take_key(ui, tk::Key::Escape, false)) return Closed{};
        if (ok.clicked || body::take_key(ui, tk::Key::Enter, false))
          return Done<Picked>{{chosen, start_now}};
        return Open{};
      });
}

Outcome<bool> cancel_waiting(std::size_t n, tk::Ui& main) {
  constexpr std::string_view kName = "cancel-waiting";
  // Extra height for a text that wraps to more lines than planned. It is read before the text is
  // laid out, so the count given to grow_to below can change a later frame only.
  const float extra = grow_extra(main.context(), kName);
  return question<bool>(
      main, kName, std::string(i18n::t("Skerry Download Manager")), {374, 100 + extra}, false,
      [&](tk::Ui& ui, float width, tk::Pos2 corner) -> Outcome<bool> {
        winui::Painter p = body::painter(ui, corner, width);
        // n picks the sentence as well as filling it: 1 gives "There is 1 more download waiting."
        const std::string text = i18n::tn(n, "There is {n} more download waiting. Cancel it too?",
                                          "There are {n} more downloads waiting. Cancel them too?");
        const int lines =
            winui::paragraph(p, corner.x + 11, corner.y + 21, text, theme::colors()[Role::text],
                             corner.x + 362, body::kLine);
        grow_to(ui, kName, lines, 2);
        winui::readable(ui, body::at(corner, width, 11, 8, 351, body::kLine * float(lines)),
                        "cancel-waiting-text", text);
        const tk::Response yes = winui::button(
            ui, body::at(corner, width, 94, 63 + extra, body::kButtonWidth, body::kButtonHeight),
            "Yes", winui::ButtonKind::default_, true, true, 0);
        const tk::Response no = winui::button(
            ui, body::at(corner, width, 207, 63 + extra, body::kButtonWidth, body::kButtonHeight),
            "No", winui::ButtonKind::normal, false, true, 0);
        // Escape means No here, unlike in the queue window, where it gives Closed; FileInfo::show
        // then stores false and closes.
        if (no.clicked || body::take_key(ui, tk::Key::Escape, false)) return Done<bool>{false};
        if (yes.clicked || body::take_key(ui, tk::Key::Enter, false)) return Done<bool>{true};
        return Open{};
      });
}

}  // namespace skerrydownloadmanager::dialogs
