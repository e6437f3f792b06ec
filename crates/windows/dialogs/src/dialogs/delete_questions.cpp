/*
 * Asks before downloads or a category are deleted and hands the choices back, leaving the deletion
 * itself to the caller. Each question runs once per pass: it returns Open while the user decides,
 * Closed on No, Cancel or Escape, and Done with the choices on the default button or Enter. Ticks
 * and radio choices live in the record, so they last from one pass to the next. The height follows
 * the text: grow_extra is read before the layout, the question is drawn, and grow_to is told how
 * many lines it took.
 */
#include "skerrydownloadmanager/dialogs/delete_questions.hpp"

#include <array>

#include "kiln_i18n/fill.hpp"
#include "skerrydownloadmanager/dialogs/body.hpp"
#include "skerrydownloadmanager/dialogs/place.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/winui/button.hpp"
#include "skerrydownloadmanager/winui/button_widths.hpp"
#include "skerrydownloadmanager/winui/check_input.hpp"
#include "skerrydownloadmanager/winui/checks.hpp"
#include "skerrydownloadmanager/winui/fields.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::dialogs {
namespace {

using palette::Role;

// The wrapped question from content (x, y) to `right`, readable as one label; its lines.
int question_text(tk::Ui& ui, tk::Pos2 corner, float width, float x, float y, float right,
                  std::string_view name, std::string_view text) {
  winui::Painter p = body::painter(ui, corner, width);
  const int lines = winui::paragraph(p, corner.x + x, corner.y + y, text,
                                     theme::colors()[Role::text], corner.x + right, body::kLine);
  // The text must be drawn first, because its line count gives the height of this rectangle. The
  // rectangle starts 13 above y to cover the first line: for y 21 and right 362 with x 11, it
  // begins at 8 and is 351 wide.
  winui::readable(ui, body::at(corner, width, x, y - 13, right - x, body::kLine * float(lines)),
                  name, text);
  return lines;
}

}  // namespace

// Picks one of three wordings. The unfinished flag and the name count only when there is exactly
// one id; with any other number, zero included, the question gives just the count, such as "these
// 3 downloads".
std::string ConfirmDelete::text() const {
  const std::size_t n = ids.size();
  if (n != 1)
    return i18n::tn(n,
                    "Are you sure you want to delete {n} download from Skerry Download Manager "
                    "list of downloads?",
                    "Are you sure you want to delete these {n} downloads from Skerry Download "
                    "Manager list of downloads?");
  if (unfinished)
    return std::string(
        i18n::t("The selected download is not complete. Are you sure you want to delete\nit "
                "from Skerry Download Manager list of downloads?"));
  // The name is filled in after the translation is looked up, so the lookup key is the same for
  // every download.
  return kiln_i18n::fill(
      i18n::t("Are you sure you want to delete \"{name}\" from Skerry Download Manager list of "
              "downloads?"),
      {{"name", name}});
}

Outcome<std::pair<bool, bool>> ConfirmDelete::show(tk::Ui& main) {
  using Answer = std::pair<bool, bool>;
  constexpr std::string_view kName = "confirm-delete";
  // Everything below the question moves down by this amount, and the window grows by the same.
  // With an extra of 13 the height is 159, the first tick box sits at 73 and the buttons at 99. A
  // new control below the text needs it added too.
  const float extra = grow_extra(main.context(), kName);
  const std::string question = text();
  const std::size_t n = ids.size();
  const std::string files = n == 1 ? std::string(i18n::t("Also delete the file from disk"))
                                   : i18n::tn(n, "Also delete the {n} file from disk",
                                              "Also delete the {n} files from disk");
  return dialogs::question<Answer>(
      main, kName, std::string(i18n::t("Confirm deletion of downloads")), {374, 146 + extra}, false,
      [&](tk::Ui& ui, float width, tk::Pos2 corner) -> Outcome<Answer> {
        const int lines =
            question_text(ui, corner, width, 11, 21, 362, "confirm-delete-text", question);
        // Tells the window how many lines the question took against the three that the fixed
        // positions allow for, so that a longer translation doesn't run into the tick box.
        grow_to(ui, kName, lines, 3);
        winui::checkbox_light_until(ui, corner.x + 24, corner.y + 60 + extra, delete_files, files,
                                    true);
        const tk::Response yes = winui::button(
            ui, body::at(corner, width, 94, 86 + extra, body::kButtonWidth, body::kButtonHeight),
            "Yes", winui::ButtonKind::default_, true, true, 0);
        const tk::Response no = winui::button(
            ui, body::at(corner, width, 207, 86 + extra, body::kButtonWidth, body::kButtonHeight),
            "No", winui::ButtonKind::normal, false, true, 0);
        // This tick goes back to the caller only together with Yes. After No or Escape the outcome
        // is Closed, which carries no values.
        winui::checkbox_light_until(ui, corner.x + 24, corner.y + 120 + extra, dont_ask,
                                    "Don't show this dialog again", true);
        // The refusal is tested first: if Escape and Enter arrive in the same pass, nothing is
        // deleted.
        if (no.clicked || body::take_key(ui, tk::Key::Escape, false)) return Closed{};
        // Both halves of the pair are bool, so the compiler won't notice a swap: the file's
        // deletion comes first, the wish not to be asked again second.
        if (yes.clicked || body::take_key(ui, tk::Key::Enter, false))
          return Done<Answer>{{delete_files, dont_ask}};
        return Open{};
      });
}

// The answer is a single bool: false moves the category's downloads to General, true takes them
// off the list. The running ones go to General in either case, as the second label says.
Outcome<bool> DeleteCategory::show(tk::Ui& main) {
  constexpr std::string_view kName = "delete-category";
  const float extra = grow_extra(main.context(), kName);
  const std::string text =
      kiln_i18n::fill(i18n::t("Delete the category \"{category}\"? Its files stay where they are."),
                      {{"category", category.shown()}});
  return dialogs::question<bool>(
      main, kName, std::string(i18n::t("Delete category")), {500, 150 + extra}, false,
      [&](tk::Ui& ui, float width, tk::Pos2 corner) -> Outcome<bool> {
        const int lines =
            question_text(ui, corner, width, 11, 22, 489, "delete-category-text", text);
        grow_to(ui, kName, lines, 2);
        // The order matters: index 0 stands for moving and index 1 for removing, both in the
        // clicks and in the index that radio_keys returns.
        const std::array radios{
            winui::radio_light_until(ui, corner.x + 14, corner.y + 52 + extra, !remove,
                                     "Move its downloads to General", true),
            winui::radio_light_until(
                ui, corner.x + 14, corner.y + 75 + extra, remove,
                "Remove its downloads from the list (running ones move to General)", true)};
        if (radios[0].clicked) remove = false;
        if (radios[1].clicked) remove = true;
        // radio_keys gives the index the keyboard moved to, or nothing. Index 1 makes remove true,
        // index 0 makes it false, and without a move the choice stays.
        if (auto moved = winui::radio_keys(ui, radios)) remove = *moved == 1;
        constexpr std::array<winui::FitButton, 2> kButtons{{{"Delete", 73}, {"Cancel", 73}}};
        // The places come back in the order of kButtons, so placed[0] belongs to Delete and
        // placed[1] to Cancel. A change of order there has to be made below as well.
        const std::vector<winui::Placed> placed =
            winui::buttons_to_right(ui.context(), 488, 8, kButtons, 140);
        const tk::Response del = winui::button(
            ui, body::at(corner, width, placed[0].x, 118 + extra, placed[0].width, 21), "Delete",
            winui::ButtonKind::default_, true, false, 0);
        const tk::Response cancel = winui::button(
            ui, body::at(corner, width, placed[1].x, 118 + extra, placed[1].width, 21), "Cancel",
            winui::ButtonKind::normal, false, false, 0);
        if (cancel.clicked || body::take_key(ui, tk::Key::Escape, false)) return Closed{};
        if (del.clicked || body::take_key(ui, tk::Key::Enter, false)) return Done<bool>{remove};
        return Open{};
      });
}

}  // namespace skerrydownloadmanager::dialogs
