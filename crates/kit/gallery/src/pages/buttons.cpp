/*
 * Paints a fixed grid of button faces and, beneath it, a row of live buttons whose clicks are
 * counted. The fixed faces get their kind and state as arguments instead of from the pointer,
 * while the live ones return responses that feed count(). Both halves start from left-to-right
 * coordinates and mirror x themselves when winui::axis() holds a value.
 */
#include <string>

#include "../gallery.hpp"
#include "skerrydownloadmanager/winui/button.hpp"
#include "skerrydownloadmanager/winui/button_look.hpp"
#include "skerrydownloadmanager/winui/look.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/window_painter.hpp"

namespace gallery {
namespace {

namespace winui = skerrydownloadmanager::winui;
using winui::ButtonKind;
using winui::ButtonState;
using winui::FacePart;

constexpr ButtonKind kKinds[] = {ButtonKind::normal, ButtonKind::default_, ButtonKind::disabled,
                                 ButtonKind::accent};
constexpr ButtonState kButtonStates[] = {ButtonState::normal, ButtonState::hot,
                                         ButtonState::pressed};

// A face with its caption centred, at logical (x, y).
void fixed(winui::Painter& p, float x, float y, float w, float h, ButtonKind kind,
           ButtonState state, FacePart part, std::string_view caption) {
  const winui::Look l = winui::look();
  // The disabled kind overrides the requested state before the colours are looked up, so its row
  // shows one face three times.
  if (kind == ButtonKind::disabled) state = ButtonState::disabled;
  const auto colours = winui::button_colors_in(kind, state, l.palette(), l.theme->controls.button);
  // With an axis of 400, a 75-point face at x = 10 moves to 400 - 85 = 315.
  if (const auto s = winui::axis()) x = *s - (x + w);
  const tk::Rect rect{{x, y}, {x + w, y + h}};
  winui::paint_button(p, rect, kind, state, colours, part);
  if (caption.empty()) return;
  const auto g = winui::galley(p.ctx(), winui::tahoma(), caption);
  // The centre comes from the mirrored rectangle, so the caption must not be mirrored again.
  const float left = std::round(rect.center().x - g->size.x / 2);
  winui::paint_galley(p, left, winui::button_text_row(caption, y, h), *g, colours.text);
}

}  // namespace

// Every kind in every state, the small and drop-down faces, and a live row: "&Save" 75 × 23,
// "&Cancel" 75 × 21, the default "OK", and "&Keep everything" cut to 40 points.
void buttons(Page& page) {
  tk::Ui& ui = page.ui;
  winui::Painter p = winui::window_painter(ui);
  // Steps of 85 and 30 leave gaps of 10 and 7 points; the fourth row ends at 123, above the live
  // row at 140.
  for (std::size_t k = 0; k < std::size(kKinds); ++k)
    for (std::size_t s = 0; s < std::size(kButtonStates); ++s)
      fixed(p, 10 + 85 * float(s), 10 + 30 * float(k), 75, 23, kKinds[k], kButtonStates[s],
            FacePart::push, "Button");
  for (std::size_t s = 0; s < std::size(kButtonStates); ++s) {
    fixed(p, 270 + 30 * float(s), 10, 20, 14, ButtonKind::normal, kButtonStates[s], FacePart::small,
          "");
    fixed(p, 270, 40 + 30 * float(s), 90, 21, ButtonKind::normal, kButtonStates[s],
          FacePart::drop_down, "");
  }
  // Hides gallery::at inside this function and mirrors x as fixed() does.
  auto at = [&](float x, float y, float w, float h) {
    if (const auto s = winui::axis()) x = *s - (x + w);
    return tk::Rect{{x, y}, {x + w, y + h}};
  };
  const tk::Response save =
      winui::button(ui, at(10, 140, 75, 23), "Save", ButtonKind::normal, false, true, 0);
  const tk::Response cancel =
      winui::button(ui, at(95, 140, 75, 21), "Cancel", ButtonKind::normal, false, true, 0);
  const tk::Response keep = winui::button(ui, at(180, 140, 40, 23), "Keep everything",
                                          ButtonKind::normal, false, true, 0);
  const tk::Response ok =
      winui::button_face(ui, at(230, 140, 75, 23), "OK", ButtonKind::default_, false);
  count(page, "save", save.clicked);
  count(page, "cancel", cancel.clicked);
  count(page, "keep", keep.clicked);
  count(page, "ok", ok.clicked);
}

}  // namespace gallery
