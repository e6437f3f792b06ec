/*
 * Draws text boxes that can be focused and copied from but not edited. The public variants differ
 * in how they form the widget id and in whether they pass an icon, a caption or the isolate
 * choice; readonly_as does the shared work. It lays the text out, cuts it to the width, then
 * handles focus, the screen reader node and the copy menu. The full text goes to all but the
 * drawing, so a cut on screen loses nothing elsewhere.
 */
#include <cmath>

#include "skerrydownloadmanager/fileicons/paint.hpp"
#include "skerrydownloadmanager/winui/access.hpp"
#include "skerrydownloadmanager/winui/edit.hpp"
#include "skerrydownloadmanager/winui/edit_menu.hpp"
#include "skerrydownloadmanager/winui/fields.hpp"
#include "skerrydownloadmanager/winui/focus.hpp"
#include "skerrydownloadmanager/winui/ids.hpp"
#include "skerrydownloadmanager/winui/look.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::winui {

namespace {

constexpr std::string_view kLri = "\u2066";
constexpr std::string_view kPdi = "\u2069";

tk::Response readonly_as(tk::Ui& ui, tk::Rect rect, std::string_view text, tk::Id id, bool isolate,
                         const std::optional<FieldIcon>& icon,
                         std::optional<std::string_view> caption = std::nullopt) {
  Painter p{ui, ui.layer(), rect, axis()};
  field_frame(p, rect, kFieldReadOnly);
  const std::optional<float> s = axis();
  // In a mirrored window the box is turned back to unmirrored coordinates for layout: with the
  // axis at 400, a box from 300 to 390 gives x 10 and end 100.
  float x = s ? *s - rect.max.x : rect.min.x;
  const float end = s ? *s - rect.min.x : rect.max.x;
  if (icon) {
    fileicons::paint_at(ui, icon->images, icon->what, x + 3,
                        rect.min.y + std::floor((rect.height() - 16) * 0.5f), 16, s);
    x += 18;
  }
  // The 9 units are the 5 before the text and 4 left free after it.
  std::string shown = ellipsize(ui.context(), tahoma(), text, end - x - 9);
  // Compared before the isolate marks are added, since they would make any text look cut.
  const bool cut = shown != text;
  if (s && isolate) shown = ltr_isolate(shown);
  Painter clipped = p;
  winui::text(clipped, x + 5, rect.min.y + std::floor((rect.height() - 8) * 0.5f) + 7, shown,
              look().palette()[palette::Role::text]);

  tk::Response r = ui.interact(rect, id, tk::Sense::clicks());
  focus_on_press(ui, r);
  // With a caption, the caption is the label and the text the value; without one, the text itself
  // is the label.
  if (caption)
    expose(ui, r, tk::Role::text_input, *caption, true, std::nullopt, std::string(text));
  else
    expose(ui, r, tk::Role::text_input, text, true);
  if (r.has_focus) focus_bottom(p, rect);
  copy_menu(ui, r, text);
  if (cut) ui.hover_text(r, text);
  return r;
}

}  // namespace

// Wraps the text in marks that keep it left to right inside right-to-left surroundings. Direction
// controls already in the text are dropped, because a U+2069 of its own would end the isolate
// early. An empty text gives just the two marks.
std::string ltr_isolate(std::string_view text) {
  std::string out(kLri);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // U+202A..U+202E and U+2066..U+2069 are E2 80 AA..AE and E2 81 A6..A9.
    if (i + 2 < text.size() && static_cast<unsigned char>(text[i]) == 0xE2) {
      const auto b1 = static_cast<unsigned char>(text[i + 1]);
      const auto b2 = static_cast<unsigned char>(text[i + 2]);
      if ((b1 == 0x80 && b2 >= 0xAA && b2 <= 0xAE) || (b1 == 0x81 && b2 >= 0xA6 && b2 <= 0xA9)) {
        // Together with the loop's own ++i this passes all three bytes of the control.
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  out += kPdi;
  return out;
}

tk::Response readonly_field(tk::Ui& ui, tk::Rect rect, std::string_view text,
                            std::string_view name) {
  return readonly_as(ui, rect, text, widget_id(ui, "readonly", name), true, std::nullopt);
}

tk::Response readonly_field(tk::Ui& ui, tk::Rect rect, std::string_view text,
                            bool isolate_when_mirrored, std::string_view name, std::int32_t a,
                            std::int32_t b) {
  // The two numbers are part of the id, so boxes that share a name, such as those in a list, stay
  // apart.
  return readonly_as(ui, rect, text, tk::Id::with(ui.viewport_id(), name, a, b),
                     isolate_when_mirrored, std::nullopt);
}

tk::Response readonly_captioned(tk::Ui& ui, tk::Rect rect, std::string_view caption,
                                std::string_view text, std::string_view name) {
  return readonly_as(ui, rect, text, widget_id(ui, "readonly", name), true, std::nullopt, caption);
}

tk::Response readonly_with_icon(tk::Ui& ui, tk::Rect rect, std::string_view text,
                                std::string_view name, std::int32_t n,
                                std::optional<FieldIcon> icon) {
  return readonly_as(ui, rect, text, tk::Id::with(ui.viewport_id(), name, n), true, icon);
}

// Only a node for screen readers: an area of its own would lie over the text's own hover
// area (the whole of a cut text) and take the pointer from it.
void readable(tk::Ui& ui, tk::Rect rect, std::string_view name, std::string_view text) {
  tk::Response r;
  r.id = widget_id(ui, "readable", name);
  r.rect = rect;
  ui.describe(r, {.role = tk::Role::label, .label = std::string(text)});
}

}  // namespace skerrydownloadmanager::winui
