/*
 * Draws a question and a message window, once for each frame in which the caller shows them. Both
 * read the growth stored under the window's name, then the body wraps the text, stores the growth
 * for its line count and places the buttons by the value read first. A changed line count
 * therefore moves the buttons in a later pass, not in the one that counted it. A click or key
 * press found by the body decides the outcome.
 */
#include "skerrydownloadmanager/dialogs/confirm.hpp"

#include <algorithm>

#include "skerrydownloadmanager/dialogs/body.hpp"
#include "skerrydownloadmanager/dialogs/place.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/winui/button.hpp"
#include "skerrydownloadmanager/winui/painter.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::dialogs {
namespace {

using palette::Role;

using body::at;
using body::kButtonHeight;
using body::kButtonWidth;
using body::kLine;
using body::take_key;

// The wrapped text from content (x, y) to the right edge; the number of lines drawn.
int paragraph_at(tk::Ui& ui, tk::Pos2 corner, float width, float x, float y, float right,
                 std::string_view text) {
  // `right` is a content position, not a width. The clip rectangle is 1e5 points tall, so it does
  // not cut a long text off at the bottom.
  winui::Painter p{ui,
                   tk::Layer::Middle,
                   {{corner.x, corner.y}, {corner.x + width, corner.y + 1e5f}},
                   winui::axis()};
  return winui::paragraph(p, corner.x + x, corner.y + y, text, theme::colors()[Role::text],
                          corner.x + right, kLine);
}

}  // namespace

Outcome<Nothing> Confirm::show(tk::Ui& main) const {
  // Built from the untranslated title, so the name does not change with the language; two
  // questions with the same title share one name and its growth.
  const std::string name = "confirm-" + std::string(title);
  const float extra = grow_extra(main.context(), name);
  return question<Nothing>(
      main, name, std::string(i18n::t(title)), {400, 96}, false,
      [&](tk::Ui& ui, float width, tk::Pos2 corner) -> Outcome<Nothing> {
        const int lines = paragraph_at(ui, corner, width, 11, 22, 389, text);
        // The layout holds three lines: a text of five asks for (5 - 3) * 13 = 26 points more.
        grow_to(ui, name, lines, 3);
        // Screen readers read the question as one label, as they do a message.
        const tk::Response said = ui.interact(at(corner, width, 11, 9, 378, kLine * float(lines)),
                                              tk::Id::of("confirm-text"), tk::Sense::hover());
        ui.describe(said, {.role = tk::Role::label, .label = text});
        const tk::Response yes =
            winui::button(ui, at(corner, width, 234, 64 + extra, kButtonWidth, kButtonHeight),
                          "Yes", winui::ButtonKind::default_, true, true, 0);
        const tk::Response no =
            winui::button(ui, at(corner, width, 316, 64 + extra, kButtonWidth, kButtonHeight), "No",
                          winui::ButtonKind::normal, false, true, 0);
        // Refusal is tested first, so Escape and Enter pressed in one pass close the question.
        if (no.clicked) return Closed{};
        if (take_key(ui, tk::Key::Escape, false)) return Closed{};
        if (yes.clicked || take_key(ui, tk::Key::Enter, false)) return Done<Nothing>{};
        return Open{};
      },
      owner);
}

float message_width(std::string_view text) {
  std::size_t chars = 0;
  // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted. 50 characters give
  // 50 * 5.6 + 40 = 320; up to 39 stay at 260, and 79 or more at 480.
  for (unsigned char c : text)
    chars += (c & 0xC0) != 0x80;
  return std::clamp(static_cast<float>(chars) * 5.6f + 40, 260.f, 480.f);
}

// All messages use one window name, whatever their title, and so one growth record.
Outcome<Nothing> message(std::string_view title, std::string_view text, tk::Ui& main) {
  constexpr std::string_view kName = "notice";
  const float width = message_width(text);
  const float extra = grow_extra(main.context(), kName);
  return window<Nothing>(
      main, kName, std::string(i18n::t(title)), {width, 80}, false,
      [&](tk::Ui& ui, float w, tk::Pos2 corner) -> Outcome<Nothing> {
        const int lines = paragraph_at(ui, corner, w, 16, 24, w - 16, text);
        grow_to(ui, kName, lines, 1);
        // Screen readers read the message as one label.
        const tk::Response said = ui.interact(at(corner, w, 16, 11, w - 32, kLine * float(lines)),
                                              tk::Id::of("notice-text"), tk::Sense::hover());
        ui.describe(said, {.role = tk::Role::label, .label = std::string(text)});
        const tk::Response ok = winui::button(
            ui, at(corner, w, (w - kButtonWidth) / 2, 47 + extra, kButtonWidth, kButtonHeight),
            "OK", winui::ButtonKind::default_, true, true, 0);
        // Modifiers do not matter here, while the question takes only plain key presses.
        const bool key = take_key(ui, tk::Key::Enter, true) || take_key(ui, tk::Key::Escape, true);
        if (key || ok.clicked) return Closed{};
        return Open{};
      });
}

}  // namespace skerrydownloadmanager::dialogs
