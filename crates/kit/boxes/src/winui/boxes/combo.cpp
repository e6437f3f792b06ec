/*
 * Draws the editable combo box and its arrow, and works out which history entry the arrow keys
 * pick. The text part and the arrow part share one rectangle: 20 units at one end belong to the
 * arrow, and axis() decides which end. Opening the list is left to the caller, which acts on the
 * arrow's response.
 */
#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "skerrydownloadmanager/winui/dropdown.hpp"
#include "skerrydownloadmanager/winui/edit.hpp"
#include "skerrydownloadmanager/winui/fields.hpp"
#include "skerrydownloadmanager/winui/focus.hpp"
#include "skerrydownloadmanager/winui/ids.hpp"
#include "skerrydownloadmanager/winui/look.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"

namespace skerrydownloadmanager::winui {

// The frame has to be painted before the text on top of it, yet focus is only known once the
// editor has run. The focus line therefore follows the value remembered from the last frame, and a
// change asks for a repaint to catch up.
tk::Response combo_edit(tk::Ui& ui, tk::Rect rect, std::string& text) {
  const tk::Id memory = tk::Id::with(ui.viewport_id(), "combo-edit-focus",
                                     id_coordinate(rect.min.x), id_coordinate(rect.min.y));
  const bool had_focus = ui.memory().get<bool>(memory).value_or(false);
  Painter p = window_painter(ui);
  field_frame(p, rect, kFieldEnabled);
  if (had_focus) focus_bottom(p, rect);
  combo_chevron(p, rect);
  // For a box from 100 to 300 with the arrow on the right, the text gets 103 to 280 and the arrow
  // part 280 to 299.
  const tk::Rect box = axis()
                           ? tk::Rect{{rect.min.x + 20, rect.min.y}, {rect.max.x - 3, rect.max.y}}
                           : tk::Rect{{rect.min.x + 3, rect.min.y}, {rect.max.x - 20, rect.max.y}};
  tk::Response r = edit_text(ui, box, text, true, false, 2);
  if (r.has_focus != had_focus) {
    ui.memory().set(memory, r.has_focus);
    ui.request_repaint();
  }
  return r;
}

tk::Response combo_arrow(tk::Ui& ui, tk::Rect rect, std::string_view name, bool open) {
  const tk::Rect part =
      axis() ? tk::Rect{{rect.min.x + 1, rect.min.y + 1}, {rect.min.x + 20, rect.max.y - 1}}
             : tk::Rect{{rect.max.x - 20, rect.min.y + 1}, {rect.max.x - 1, rect.max.y - 1}};
  tk::Response r = ui.interact(part, widget_id(ui, "combo-arrow", name), tk::Sense::clicks_only());
  const Look l = look();
  const bool pressed = r.pointer_down && r.hovered;
  const palette::Role role =
      pressed || open ? palette::Role::combo_arrow_pressed : palette::Role::combo_arrow_hot;
  // The fill goes over the chevron that combo_edit has drawn, so the chevron is drawn again on
  // top.
  if (pressed || open || r.hovered) {
    const float radius =
        std::clamp(std::round(l.theme->sizes[palette::Size::radius_part]), 0.f, 255.f);
    if (ImDrawList* list = ui.painter(ui.layer()))
      list->AddRectFilled({part.min.x, part.min.y}, {part.max.x, part.max.y},
                          vertex_colour(l.palette()[role]), radius);
    Painter p = window_painter(ui);
    combo_chevron(p, rect);
  }
  // The press that closed the list over this arrow must not open it again.
  return opener_click(ui, r);
}

void combo_chevron(Painter& p, tk::Rect rect) {
  ImDrawList* list = p.list();
  if (!list) return;
  const Look l = look();
  // The offsets match combo_arrow's part: with the arrow part starting at 280, the chevron spans
  // 286 to 294 and dips 4 units.
  const float x0 = axis() ? rect.min.x + 1 : rect.max.x - 20;
  const float y0 = rect.min.y + 8;
  const ImVec2 points[] = {{x0 + 6, y0 + 0.5f}, {x0 + 10, y0 + 4.5f}, {x0 + 14, y0 + 0.5f}};
  list->AddPolyline(points, 3, vertex_colour(l.palette()[palette::Role::combo_chevron]), 0,
                    l.theme->sizes[palette::Size::chevron_width]);
}

// Stops at both ends instead of wrapping. With three entries, Down from 2 stays at 2 and Up from 0
// stays at 0; with no current entry either key picks entry 0.
std::optional<std::size_t> history_step(bool down, std::size_t n,
                                        std::optional<std::size_t> current) {
  if (n == 0) return std::nullopt;
  if (!current) return 0;
  if (down) return std::min(*current + 1, n - 1);
  return *current == 0 ? 0 : *current - 1;
}

std::optional<std::size_t> history_keys(tk::Ui& ui, const tk::Response& box, std::size_t n,
                                        std::optional<std::size_t> current) {
  if (!box.has_focus || n == 0) return std::nullopt;
  keep_keys(ui, box, false, true, false);
  // Down is tried first, so Up is not looked at in a frame that has both.
  if (take_key(ui, tk::Key::ArrowDown)) return history_step(true, n, current);
  if (take_key(ui, tk::Key::ArrowUp)) return history_step(false, n, current);
  return std::nullopt;
}

}  // namespace skerrydownloadmanager::winui
