/*
 * Draws the speed limiter settings and a two-line notice about limits, one frame per call.
 * SpeedSettings holds the limits as typed text: make() fills them from the settings, show() edits
 * them in place, and choice() turns them into numbers once both pass limit_reads. That one test
 * also decides the error frame of each box and whether OK is enabled, so the three agree. Nothing
 * is saved here; the result goes back to the caller.
 */
#include "skerrydownloadmanager/dialogs/speed_settings.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "skerrydownloadmanager/dialogs/body.hpp"
#include "skerrydownloadmanager/dialogs/place.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/winui/button.hpp"
#include "skerrydownloadmanager/winui/checks.hpp"
#include "skerrydownloadmanager/winui/edit.hpp"
#include "skerrydownloadmanager/winui/fields.hpp"
#include "skerrydownloadmanager/winui/number.hpp"
#include "skerrydownloadmanager/winui/structure.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::dialogs {
namespace {

using palette::Role;

constexpr std::string_view kSpeedWindow = "speed-settings";
constexpr std::string_view kPerFileSentence = "Maximum download speed for one file {kb} KBytes/sec";
// The two line breaks make three lines, the count given to grow_to in show(); a translation that
// wraps further needs a taller window.
constexpr std::string_view kSpeedNote =
    "Note: Internet servers may break connection when the speed is too limited! Thus it's "
    "not\nrecommended to use Speed Limiter to download from servers that do not "
    "support\n\"resume\" feature.";

// A limit box keeps whatever was typed, so that a text that is no limit shows as one (its
// error frame) instead of turning into another number when OK is pressed.
tk::Response limit_box(tk::Ui& ui, tk::Rect rect, std::string& text, bool enabled) {
  winui::Painter p = winui::window_painter(ui);
  winui::field_frame(p, rect, enabled ? winui::kFieldEnabled : winui::kFieldDisabled);
  const tk::Response r = winui::field_text(ui, rect, text, enabled);
  // Shown for a disabled box too, because choice() needs both texts to read even while the total
  // limit is off.
  if (!limit_reads(text)) winui::error_frame(p, rect);
  if (r.has_focus) winui::focus_bottom(p, rect);
  return r;
}

// The per-file sentence on one line with the box in its "{kb}" slot; the box's response.
tk::Response per_file_sentence(tk::Ui& ui, tk::Pos2 corner, float width, SpeedSettings& d) {
  winui::Painter p = body::painter(ui, corner, width);
  const palette::Colour colour = theme::colors()[Role::text];
  constexpr std::array<std::string_view, 1> kSlots{"kb"};
  std::string before;
  std::vector<std::string_view> after;
  // Pieces before the slot are joined into one text, those after it are kept apart and drawn in
  // turn. A translation without the slot puts everything before the box.
  bool slot_seen = false;
  for (const auto& line : winui::sentence_pieces(i18n::t(kPerFileSentence), kSlots))
    for (const winui::Piece& piece : line) {
      if (std::holds_alternative<winui::Piece::Slot>(piece.value)) {
        slot_seen = true;
        continue;
      }
      const std::string_view text = std::get<winui::Piece::Text>(piece.value).text;
      if (slot_seen) {
        after.push_back(text);
      } else {
        before += before.empty() ? "" : " ";
        before += text;
      }
    }
  float slot = 275;
  if (!before.empty()) {
    const float w = winui::text_width_font(ui.context(), winui::tahoma(), before).x;
    // The text ends at 266 if it fits, otherwise it starts at 0 and pushes the box along: a width
    // of 180 starts at 86 and leaves slot at 275, one of 300 starts at 0 and moves it to 303.
    const float start = std::max(266 - w, 0.f);
    winui::fit(p, corner.x + start, corner.y + 21, before, colour, corner.x + width, "sentence-0");
    slot = std::max(slot, start + w + 3);
  }
  const tk::Response box =
      limit_box(ui, body::at(corner, width, slot, 7, 50, 23), d.per_file, true);
  // 11 past the box, which is 50 wide: slot 275 gives 336.
  float x = slot + 50 + 11;
  int n = 1;
  for (const std::string_view text : after) {
    const tk::Rect drawn = winui::fit(p, corner.x + x, corner.y + 21, text, colour,
                                      corner.x + width, "sentence-" + std::to_string(n++));
    x += drawn.width() + 11;
  }
  return box;
}

}  // namespace

// A text that is no number fails, and both bounds are allowed.
bool limit_reads(std::string_view text) {
  const auto v = winui::parse_number(text);
  return v && *v >= kLeastLimit && *v <= kMostLimit;
}

SpeedSettings SpeedSettings::make(const settings::Settings& s) {
  // Positional, so the order must follow the members of SpeedSettings; choice() below fills
  // SpeedChoice in a different order.
  return SpeedSettings{std::to_string(s.speed_limit_kb), std::to_string(s.global_limit_kb),
                       s.limiter_on_startup, s.global_limit_on, s.global_only_active};
}

std::optional<SpeedChoice> SpeedSettings::choice() const {
  // Both texts must read, whatever total_on says; an empty result disables OK.
  if (!limit_reads(per_file) || !limit_reads(total)) return std::nullopt;
  return SpeedChoice{winui::number_in(per_file, kLeastLimit, kMostLimit), startup, total_on,
                     winui::number_in(total, kLeastLimit, kMostLimit), only_active};
}

Outcome<SpeedChoice> SpeedSettings::show(tk::Ui& main) {
  // Added to the height and to each y below the note, so the rows move down together.
  const float e = grow_extra(main.context(), kSpeedWindow);
  return window<SpeedChoice>(
      main, kSpeedWindow, std::string(i18n::t("Speed Limiter settings")), {453, 197 + e}, false,
      [&](tk::Ui& ui, float width, tk::Pos2 corner) -> Outcome<SpeedChoice> {
        const tk::Response box = per_file_sentence(ui, corner, width, *this);
        // In the first frame only: the number is selected so that typing replaces it, and later
        // frames leave the focus and selection to the user.
        if (!focus_asked) {
          focus_asked = true;
          ui.request_focus(box.id);
          winui::select_all_text(ui.context(), box.id, per_file);
        }
        winui::Painter p = body::painter(ui, corner, width);
        const auto& colours = theme::colors();
        const std::string_view note = i18n::t(kSpeedNote);
        const int lines = winui::paragraph(p, corner.x + 11, corner.y + 47, note,
                                           colours[Role::text], corner.x + 449, body::kLine);
        grow_to(ui, kSpeedWindow, lines, 3);
        winui::readable(ui, body::at(corner, width, 11, 34, 438, body::kLine * float(lines)),
                        "speed-note", note);
        winui::checkbox_light_until(
            ui, corner.x + 11, corner.y + 86 + e, startup,
            "Always turn on Speed Limiter on Skerry Download Manager startup", true);
        winui::etched_h(p, corner.x + 11, corner.y + 108 + e, 431);
        winui::checkbox_light_until(ui, corner.x + 11, corner.y + 121 + e, total_on,
                                    "Limit all downloads together to", true, corner.x + 196);
        // Comes after its checkbox, so a tick enables the box and its unit text in the same frame.
        limit_box(ui, body::at(corner, width, 196, 116 + e, 60, 23), total, total_on);
        winui::text(p, corner.x + 264, corner.y + 131 + e, i18n::t("KBytes/sec"),
                    colours[total_on ? Role::text : Role::text_disabled]);
        winui::checkbox_light_until(ui, corner.x + 29, corner.y + 143 + e, only_active,
                                    "Only while I'm using the computer", total_on);

        // Asked after both boxes have taken this frame's typing, so OK answers for the text now on
        // screen.
        const std::optional<SpeedChoice> answer = choice();
        const tk::Response ok = winui::button(
            ui, body::at(corner, width, 285, 164 + e, body::kButtonWidth, body::kButtonHeight),
            "OK", answer ? winui::ButtonKind::default_ : winui::ButtonKind::disabled, true, false,
            0);
        const tk::Response cancel = winui::button(
            ui, body::at(corner, width, 369, 164 + e, body::kButtonWidth, body::kButtonHeight),
            "Cancel", winui::ButtonKind::normal, false, false, 0);
        if (cancel.clicked || body::take_key(ui, tk::Key::Escape, false)) return Closed{};
        // Enter is taken even when the limits do not read, and then does nothing.
        const bool enter = body::take_key(ui, tk::Key::Enter, false);
        if (answer && (ok.clicked || enter)) return Done<SpeedChoice>{*answer};
        return Open{};
      });
}

// Shows the lines first and second. There is nothing to choose, so OK, Enter and Escape all give
// Closed.
Outcome<Nothing> LimitNotice::show(tk::Ui& main) {
  return window<Nothing>(
      main, "limit-notice", std::string(i18n::t("Download limits")), {420, 90}, false,
      [&](tk::Ui& ui, float width, tk::Pos2 corner) -> Outcome<Nothing> {
        winui::Painter p = body::painter(ui, corner, width);
        const palette::Colour colour = theme::colors()[Role::text];
        const std::array<std::string_view, 2> lines{first, second};
        for (std::size_t i = 0; i < lines.size(); ++i) {
          const std::string key = "notice-line-" + std::to_string(i);
          const tk::Rect drawn = winui::fit(p, corner.x + 11, corner.y + 21 + 13 * float(i),
                                            lines[i], colour, corner.x + 409, key);
          winui::readable(ui, drawn, key + "-text", lines[i]);
        }
        const tk::Response ok = winui::button(
            ui, body::at(corner, width, 173, 57, body::kButtonWidth, body::kButtonHeight), "OK",
            winui::ButtonKind::default_, true, false, 0);
        // Both keys are read before the test, since a short-circuit there could leave one of them
        // untaken.
        const bool enter = body::take_key(ui, tk::Key::Enter, true);
        const bool escape = body::take_key(ui, tk::Key::Escape, true);
        if (ok.clicked || enter || escape) return Closed{};
        return Open{};
      });
}

}  // namespace skerrydownloadmanager::dialogs
