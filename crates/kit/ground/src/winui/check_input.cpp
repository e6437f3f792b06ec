#include "skerrydownloadmanager/winui/check_input.hpp"

#include "skerrydownloadmanager/winui/access.hpp"
#include "skerrydownloadmanager/winui/check_look.hpp"
#include "skerrydownloadmanager/winui/focus.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"

namespace skerrydownloadmanager::winui {

CheckState check_state(const tk::Ui& ui, const tk::Response& r, bool enabled) {
  if (!enabled) return CheckState::disabled;
  const bool inside = r.pointer_pos && r.rect.contains(*r.pointer_pos);
  if (r.pointer_down && inside && ui.input().button_down(tk::PointerButton::Primary))
    return CheckState::pressed;
  return r.hovered ? CheckState::hot : CheckState::normal;
}

bool row_check(tk::Ui& ui, Painter& p, float x, float y, bool& ticked, std::string_view label,
               std::pair<std::string_view, std::uint64_t> key) {
  float left = x;
  if (const auto s = axis()) left = *s - (x + kCheckBox);
  const tk::Rect box{{left, y}, {left + kCheckBox, y + kCheckBox}};
  const tk::Rect hit{{box.min.x - 2, box.min.y - 2}, {box.max.x + 2, box.max.y + 2}};
  const tk::Id id = tk::Id::with(ui.viewport_id(), key.first, key.second);
  const tk::Response r = ui.interact(hit, id, tk::Sense::clicks_only());
  const bool flipped = r.clicked;
  if (flipped) ticked = !ticked;
  expose(ui, r, tk::Role::check_box, label, true, ticked);
  check_box_glyph(p, box, ticked, check_state(ui, r, true));
  return flipped;
}

std::optional<std::size_t> radio_keys(tk::Ui& ui, std::span<const tk::Response> responses) {
  std::size_t focused = 0;
  while (focused < responses.size() && !responses[focused].has_focus)
    ++focused;
  if (focused == responses.size()) return std::nullopt;
  keep_keys(ui, responses[focused], true, true, false);
  int direction = 0;
  for (const auto& [key, step] :
       {std::pair{tk::Key::ArrowDown, 1}, std::pair{tk::Key::ArrowRight, 1},
        std::pair{tk::Key::ArrowUp, -1}, std::pair{tk::Key::ArrowLeft, -1}})
    if (take_key(ui, key)) {
      direction = step;
      break;
    }
  if (direction == 0) return std::nullopt;
  const std::size_t n = responses.size();
  std::size_t at = focused;
  for (std::size_t steps = 1; steps < n; ++steps) {
    at = direction == 1 ? (at + 1) % n : (at + n - 1) % n;
    if (responses[at].sense.click) {
      ui.request_focus(responses[at].id);
      return at;
    }
  }
  return std::nullopt;
}

}  // namespace skerrydownloadmanager::winui
