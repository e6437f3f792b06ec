/*
 * Shows check and radio glyphs in fixed states, then live controls whose values live in the page's
 * state between frames. The controls are handed references or the current choice, and their
 * responses are turned back into that state before the notes are written. The speed choice is
 * stored as the text of an index into kSpeeds.
 */
#include <array>
#include <string>
#include <vector>

#include "../gallery.hpp"
#include "skerrydownloadmanager/winui/button.hpp"
#include "skerrydownloadmanager/winui/check_input.hpp"
#include "skerrydownloadmanager/winui/check_look.hpp"
#include "skerrydownloadmanager/winui/checks.hpp"
#include "skerrydownloadmanager/winui/focus.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"
#include "skerrydownloadmanager/winui/window_painter.hpp"

namespace gallery {
namespace {

namespace winui = skerrydownloadmanager::winui;
using winui::CheckState;

constexpr CheckState kCheckStates[] = {CheckState::normal, CheckState::hot, CheckState::pressed,
                                       CheckState::disabled};
constexpr const char* kSpeeds[] = {"Fast", "Normal", "Slow"};

// Mirrors the left edge about the axis, so callers pass left-to-right positions.
tk::Rect glyph_box(float x, float y) {
  if (const auto s = winui::axis()) x = *s - (x + winui::kCheckBox);
  return {{x, y}, {x + winui::kCheckBox, y + winui::kCheckBox}};
}

}  // namespace

// Check boxes and radio glyphs in every state, unticked and ticked, the partly-ticked mark,
// and a live row: two check boxes (one cut before 200), a disabled one, a radio group whose
// first member is disabled, a caption-less row box and the default button "OK".
void checks(Page& page) {
  tk::Ui& ui = page.ui;
  winui::Painter p = winui::window_painter(ui);
  for (std::size_t s = 0; s < std::size(kCheckStates); ++s)
    for (int on = 0; on < 2; ++on) {
      // Unticked and ticked glyphs alternate over eight columns: pressed and ticked is column 5,
      // at x = 120.
      const float x = 10 + 22 * float(s * 2 + std::size_t(on));
      winui::check_box_glyph(p, glyph_box(x, 10), on == 1, kCheckStates[s]);
      winui::radio_glyph(p, glyph_box(x, 32), on == 1, kCheckStates[s]);
    }
  winui::row_check_mixed(p, 10 + 22 * 8, 10);

  bool& start = page.state.flags["start"];
  bool& remove = page.state.flags["remove"];
  // A fresh local in each frame, so no change to it could last.
  bool locked = true;
  winui::checkbox_light_until(ui, 10, 60, start, "Start with the system", true);
  winui::checkbox_light_until(ui, 10, 80, remove, "Remove finished downloads from the list", true,
                              200);
  winui::checkbox_light_until(ui, 10, 100, locked, "Locked", false);

  std::string& choice = page.state.values["speed"];
  // The map creates an empty text on first use; "1" selects "Normal", since "Fast" at index 0 is
  // disabled.
  if (choice.empty()) choice = "1";
  std::vector<tk::Response> radios;
  for (std::size_t i = 0; i < std::size(kSpeeds); ++i) {
    radios.push_back(winui::radio_light_until(ui, 220, 60 + 20 * float(i),
                                              choice == std::to_string(i), kSpeeds[i], i != 0));
    if (radios.back().clicked) choice = std::to_string(i);
  }
  // The key handling needs the responses of the whole group, so it follows the loop, and a move by
  // key overrides a click of the same frame.
  if (const auto moved = winui::radio_keys(ui, radios)) choice = std::to_string(*moved);
  note(ui, "speed", "speed " + choice);

  bool& row = page.state.flags["row"];
  winui::row_check(ui, p, 220, 130, row, "Row box", {"row-check", 1});

  float x = 300;
  if (const auto s = winui::axis()) x = *s - (x + 75);
  const tk::Response ok =
      winui::button_face(ui, {{x, 160}, {x + 75, 183}}, "OK", winui::ButtonKind::default_, false);
  // Enter stands in for a click on the default button; both in one frame count once.
  count(page, "ok", ok.clicked || winui::enter_pressed(ui));
  note(ui, "start", start ? "start ticked" : "start clear");
}

}  // namespace gallery
