/*
 * Converts between logical and screen coordinates, takes key presses out of the frame's events,
 * and names drawn texts for screen readers. The conversions use the mirror axis of the current
 * surface and change nothing when there is none.
 */
#include "marks.hpp"

#include <algorithm>
#include <variant>

#include "skerrydownloadmanager/winui/surface.hpp"

namespace skerrydownloadmanager::mainwindow {

tk::Rect screen_rect(float x0, float y0, float x1, float y1) {
  // The edges swap so that the left one stays smaller: with an axis of 800, 10 to 30 becomes 770
  // to 790.
  if (const auto s = winui::axis()) return {{*s - x1, y0}, {*s - x0, y1}};
  return {{x0, y0}, {x1, y1}};
}

float logical_x(float x) {
  if (const auto s = winui::axis()) return *s - x;
  return x;
}

bool take_press(tk::Ui& ui, tk::Key key, tk::Modifiers modifiers) {
  auto& events = ui.events();
  const auto matches = [&](const tk::Event& e) {
    const auto* k = std::get_if<tk::ev::Key>(&e);
    return k && k->pressed && k->key == key && !k->modifiers.alt &&
           k->modifiers.ctrl == modifiers.ctrl && k->modifiers.shift == modifiers.shift;
  };
  // Taken presses leave the event list, so code later in the frame cannot act on them again;
  // several matching presses count as one.
  const auto gone = std::ranges::remove_if(events, matches);
  const bool taken = gone.begin() != events.end();
  events.erase(gone.begin(), gone.end());
  return taken;
}

void label_node(tk::Ui& ui, tk::Rect rect, std::string_view key, std::string_view text) {
  const tk::Response r = ui.interact(rect, tk::Id::of("label", key), tk::Sense::hover());
  ui.describe(r, {.role = tk::Role::label, .label = std::string(text)});
}

}  // namespace skerrydownloadmanager::mainwindow
