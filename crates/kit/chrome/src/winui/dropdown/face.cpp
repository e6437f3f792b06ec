/*
 * Holds what drop-down controls share: the frame, the chevron and a filter for the click that
 * closed a popup. The two painters draw from the current look and keep nothing, while opener_click
 * reads and clears a dismissal point stored in UI memory for each viewport.
 */
#include "skerrydownloadmanager/winui/button_look.hpp"
#include "skerrydownloadmanager/winui/dropdown.hpp"
#include "skerrydownloadmanager/winui/keys.hpp"
#include "skerrydownloadmanager/winui/look.hpp"

namespace skerrydownloadmanager::winui {
using palette::Role;

void dropdown_frame_light(Painter& p, tk::Rect rect, FaceState state) {
  const Look l = look();
  const ButtonKind kind = state == FaceState::disabled ? ButtonKind::disabled : ButtonKind::normal;
  // The cast relies on the remaining face states having the same numeric values as the button
  // states, so neither enum can be reordered alone.
  const ButtonState face =
      state == FaceState::open ? ButtonState::hot : static_cast<ButtonState>(state);
  ButtonColours colours = button_colors_in(kind, face, l.palette(), l.theme->controls.button);
  if (state == FaceState::open) {
    const auto& pal = l.palette();
    colours = {pal[Role::button_hot], pal[Role::accent], pal[Role::accent], pal[Role::button_text]};
  }
  paint_button(p, rect, kind, face, colours, FacePart::drop_down);
}

void chevron_light(Painter& p, float x, float y, bool enabled) {
  ImDrawList* list = p.list();
  if (!list) return;
  const auto& pal = look().palette();
  const ImVec2 pts[] = {{x + 0.5f, y + 0.5f}, {x + 4, y + 4}, {x + 7.5f, y + 0.5f}};
  list->AddPolyline(pts, 3, draw_colour(pal[enabled ? Role::chevron : Role::chevron_disabled]), 0,
                    1.2f);
}

tk::Response opener_click(tk::Ui& ui, tk::Response r) {
  const tk::Id key = tk::Memory::window_key(keys::kPopupDismissedAt, ui.viewport_id());
  const auto at = ui.memory().get<tk::Pos2>(key);
  if (!at) return r;
  const bool inside = at->x >= r.rect.min.x && at->x <= r.rect.max.x && at->y >= r.rect.min.y &&
                      at->y <= r.rect.max.y;
  if (r.clicked && inside) {
    // Only a pointer click is swallowed. A click from another source passes through, yet uses up
    // the stored point too.
    if (r.click_source == tk::ClickSource::Pointer) {
      r.clicked = false;
      r.click_source.reset();
    }
    ui.memory().remove(key);
    return r;
  }
  const bool down = std::ranges::any_of(ui.input().buttons_down, [](bool b) { return b; });
  const bool released = std::ranges::any_of(ui.events(), [](const tk::Event& e) {
    const auto* b = std::get_if<tk::ev::PointerButton>(&e);
    return b && !b->pressed;
  });
  // The point must outlast the press, because the click is reported on release. With no button
  // down and none released this frame, it is stale and must not swallow a later click.
  if (!down && !released) ui.memory().remove(key);
  return r;
}

}  // namespace skerrydownloadmanager::winui
