/*
 * Draws check boxes and radio buttons with a caption beside them. Both run the same steps:
 * begin_light fits the caption and registers the interaction, the control's own function exposes
 * and paints its state, and finish_light paints the caption. The ticked or selected state belongs
 * to the caller. In a mirrored interface the box and the clickable area are reflected about the
 * axis.
 */
#include "skerrydownloadmanager/winui/checks.hpp"

#include <cmath>

#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/winui/access.hpp"
#include "skerrydownloadmanager/winui/check_input.hpp"
#include "skerrydownloadmanager/winui/check_look.hpp"
#include "skerrydownloadmanager/winui/focus.hpp"
#include "skerrydownloadmanager/winui/ids.hpp"
#include "skerrydownloadmanager/winui/look.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/window_painter.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::winui {

namespace {

using palette::Role;

// What a check box and a radio button share: the fitted caption, the box and the response.
struct Light {
  // The whole caption, used for accessibility and as hover text when `shown` had to be cut.
  std::string translated;
  std::string shown;
  bool cut = false;
  tk::Rect box;
  tk::Response r;
};

// The clickable area spans the box, the caption and 2 pixels more, but is just as high as the box.
Light begin_light(tk::Ui& ui, Painter& p, std::string_view kind, float x, float y,
                  std::string_view caption, bool enabled, std::optional<float> until) {
  Light l;
  l.translated = i18n::t(caption);
  std::tie(l.shown, l.cut) = fit_caption_until(p, x + 16, l.translated, until);
  float left = x;
  float right = x + 16 + 2 + text_width_font(ui.context(), tahoma(), l.shown).x;
  float box_x = x;
  if (const auto s = axis()) {
    // Reflection swaps the edges: with axis 400, an area from 10 to 110 becomes 290 to 390.
    std::tie(left, right) = std::pair{*s - right, *s - left};
    box_x = *s - (x + kCheckBox);
  }
  l.box = {{box_x, y}, {box_x + kCheckBox, y + kCheckBox}};
  const tk::Rect hit{{left, y}, {right, y + kCheckBox}};
  const tk::Id id = widget_id(ui, kind, box_x, y);
  l.r = ui.interact(hit, id, enabled ? tk::Sense::clicks() : tk::Sense::hover());
  pass_focus_on(ui, id, enabled);
  // Replaced before the callers read `clicked`, so they see the filtered response.
  l.r = enter_is_not_a_click(ui, l.r);
  focus_on_press(ui, l.r);
  show_focus(ui, l.r, {{hit.min.x - 1, hit.min.y - 1}, {hit.max.x + 1, hit.max.y + 1}});
  return l;
}

void finish_light(tk::Ui& ui, Painter& p, Light& l, float x, float y, bool enabled) {
  const palette::Palette& pal = look().palette();
  text(p, x + 16, y + 10, l.shown, pal[enabled ? Role::text : Role::text_disabled]);
  if (l.cut) ui.hover_text(l.r, l.translated);
}

}  // namespace

// Returns the caption as it fits, and whether it was cut. The limit is 6 pixels inside the clip,
// or 5 before `until` when that is nearer.
std::pair<std::string, bool> fit_caption_until(Painter& p, float x, std::string_view s,
                                               std::optional<float> until) {
  float right = p.clip.max.x - 6;
  // When mirrored, text runs towards the left clip edge, so that edge is reflected into the
  // unmirrored coordinates of `x`: axis 400 and clip edge 0 give 394.
  if (const auto a = axis()) right = *a - p.clip.min.x - 6;
  // A clip edge that is not a number sets no limit, and `until` then decides alone.
  if (until) right = std::isnan(right) ? *until - 5 : std::min(*until - 5, right);
  const float room = right - x;
  tk::Context& ctx = p.ctx();
  if (text_width_font(ctx, tahoma(), s).x <= room) return {std::string(s), false};
  // The room is negative when `x` lies past the limit, so it is raised to 0 before the text is
  // shortened.
  return {ellipsize(ctx, tahoma(), s, std::max(room, 0.0f)), true};
}

tk::Response checkbox_light_until(tk::Ui& ui, float x, float y, bool& ticked,
                                  std::string_view caption, bool enabled,
                                  std::optional<float> until) {
  Painter p = window_painter(ui);
  Light l = begin_light(ui, p, "check-light", x, y, caption, enabled, until);
  // Flipped before the state is exposed and painted, so both show the new value in the frame of
  // the click.
  if (l.r.clicked) ticked = !ticked;
  expose(ui, l.r, tk::Role::check_box, l.translated, enabled, ticked);
  check_box_glyph(p, l.box, ticked, check_state(ui, l.r, enabled));
  finish_light(ui, p, l, x, y, enabled);
  return l.r;
}

// `selected` is never changed here: the caller reads `clicked` from the response and moves the
// selection itself.
tk::Response radio_light_until(tk::Ui& ui, float x, float y, bool selected,
                               std::string_view caption, bool enabled, std::optional<float> until) {
  Painter p = window_painter(ui);
  Light l = begin_light(ui, p, "radio-light", x, y, caption, enabled, until);
  expose(ui, l.r, tk::Role::radio_button, l.translated, enabled, selected);
  radio_glyph(p, l.box, selected, check_state(ui, l.r, enabled));
  finish_light(ui, p, l, x, y, enabled);
  return l.r;
}

}  // namespace skerrydownloadmanager::winui
