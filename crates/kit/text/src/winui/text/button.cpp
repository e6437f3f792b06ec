/*
 * Draws push buttons and returns their response for the current frame. The public variants
 * translate the label, settle its access key or its place in a row, and end in button_face, which
 * registers the interaction, paints the face and caption, and then looks for the access key.
 * Access keys are marked by an ampersand inside the label, and positions in a label are counted in
 * characters, turned into byte offsets where the text is read. Nothing is kept here between
 * frames.
 */
#include "skerrydownloadmanager/winui/button.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>

#include "char_steps.hpp"
#include "kiln_text/ascii.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/winui/access.hpp"
#include "skerrydownloadmanager/winui/button_widths.hpp"
#include "skerrydownloadmanager/winui/cues.hpp"
#include "skerrydownloadmanager/winui/focus.hpp"
#include "skerrydownloadmanager/winui/ids.hpp"
#include "skerrydownloadmanager/winui/look.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::winui {

namespace {

using detail::offset_of;
using detail::without_ampersands;

// Counts code points rather than bytes, the unit offset_of expects.
std::size_t char_count(std::string_view s) {
  const auto* b = reinterpret_cast<const uint8_t*>(s.data());
  const auto n = static_cast<int32_t>(s.size());
  std::size_t count = 0;
  for (int32_t i = 0; i < n; ++count)
    U8_FWD_1(b, i, n);
  return count;
}

// The offset must lie inside the text, since the first byte is read without a check. Malformed
// bytes give U+FFFD.
char32_t char_at(std::string_view s, std::size_t offset) {
  const auto* b = reinterpret_cast<const uint8_t*>(s.data());
  const auto n = static_cast<int32_t>(s.size());
  auto i = static_cast<int32_t>(offset);
  UChar32 c = 0;
  U8_NEXT_OR_FFFD(b, i, n, c);
  return static_cast<char32_t>(c);
}

// Four bytes hold the longest UTF-8 form; the string is then cut to the length used, or to nothing
// for a value that cannot be encoded.
std::string utf8(char32_t c) {
  std::string out(4, '\0');
  int32_t i = 0;
  UBool error = false;
  U8_APPEND(reinterpret_cast<uint8_t*>(out.data()), i, 4, static_cast<UChar32>(c), error);
  out.resize(error ? 0 : static_cast<std::size_t>(i));
  return out;
}

// Alt with the access key: its key presses when it names a key, else the character typed
// while Alt is held. True when one was taken.
bool take_access_key(tk::Ui& ui, char32_t c) {
  const std::string upper = utf8(static_cast<char32_t>(u_toupper(static_cast<UChar32>(c))));
  if (const auto key = tk::Key::from_name(upper)) {
    // Matching presses are removed from the frame's events, so a later widget with the same key
    // does not react as well. Presses with Ctrl are left alone, which spares AltGr, reported by
    // Windows as Ctrl+Alt.
    const auto removed = std::erase_if(ui.events(), [&](const tk::Event& e) {
      const auto* k = std::get_if<tk::ev::Key>(&e);
      return k && k->pressed && k->key == *key && k->modifiers.alt && !k->modifiers.ctrl;
    });
    if (removed > 0) return true;
  }
  if (!ui.input().modifiers.alt) return false;
  const std::string lower = utf8(static_cast<char32_t>(u_tolower(static_cast<UChar32>(c))));
  auto& events = ui.events();
  const auto typed = std::ranges::find_if(events, [&](const tk::Event& e) {
    const auto* t = std::get_if<tk::ev::Text>(&e);
    return t && t->text == lower;
  });
  if (typed == events.end()) return false;
  events.erase(typed);
  return true;
}

// A held press shows as pressed just while the pointer is inside the rect, so dragging off
// releases the look and dragging back restores it.
ButtonState state_of(ButtonKind kind, const tk::Response& r, const tk::Ui& ui) {
  if (kind == ButtonKind::disabled) return ButtonState::disabled;
  const bool inside = r.pointer_pos && r.rect.contains(*r.pointer_pos);
  if (r.pointer_down && inside && ui.input().button_down(tk::PointerButton::Primary))
    return ButtonState::pressed;
  if (r.hovered) return ButtonState::hot;
  return ButtonState::normal;
}

}  // namespace

// The first ampersand is the mark: "Save &As" gives "Save As", index 5 and a key. An ampersand at
// the very end marks nothing and stays visible, so a key always has a character after its mark.
AccessLabel split_access(std::string_view label) {
  const auto amp = label.find('&');
  if (amp == std::string_view::npos || amp + 1 == label.size())
    return {std::string(label), 0, false};
  std::string shown(label.substr(0, amp));
  shown += label.substr(amp + 1);
  return {std::move(shown), char_count(label.substr(0, amp)), true};
}

// The y at which the caption is painted. With top 0, a height of 21 gives 13 and a height of 30
// gives 7 + 11 = 18; a lone "..." at height 21 sits at 11 + 1 = 12.
float button_text_row(std::string_view shown, float top, float height) {
  if (kiln_text::trim_ascii(shown) == "...") return std::round(height / 2) + top + 1;
  if (height <= 21) return top + 13;
  return top + 7 + std::floor((height - 8) / 2);
}

// Expects a label already translated, with its ampersand still in it.
tk::Response button_face(tk::Ui& ui, tk::Rect rect, std::string_view label, ButtonKind kind,
                         bool focus_when_none) {
  const bool enabled = kind != ButtonKind::disabled;
  // Built from the rect's corner and not from the label, so a change of caption leaves it alone.
  const tk::Id id = widget_id(ui, "button", rect.min.x, rect.min.y);
  // A disabled button still senses hovering, which hover text such as the reason in
  // button_or_reason needs.
  tk::Response r = ui.interact(rect, id, enabled ? tk::Sense::clicks() : tk::Sense::hover());
  pass_focus_on(ui, id, enabled);
  expose(ui, r, tk::Role::button, clean_access_marks(label), enabled);
  focus_on_press(ui, r);
  if (r.has_focus) take_key(ui, tk::Key::Enter);

  const Look l = look();
  const ButtonState state = state_of(kind, r, ui);
  const ButtonColours colours =
      button_colors_in(kind, state, l.palette(), l.theme->controls.button);
  Painter p{ui, ui.layer(), rect, std::nullopt};
  const float radius = paint_button(p, rect, kind, state, colours, FacePart::push);

  tk::Context& ctx = ui.context();
  AccessLabel access = split_access(label);
  const float room = rect.width() - 4;
  bool cut = false;
  if (text_width_font(ctx, tahoma(), access.shown).x > room) {
    access.shown = ellipsize(ctx, tahoma(), access.shown, room);
    // The index refers to the uncut text, so a shortened caption loses both its underline and its
    // key.
    access.has_key = false;
    cut = true;
  }
  const float width = text_width_font(ctx, tahoma(), access.shown).x;
  // Centred on a whole pixel: a rect from 10 to 110 with a caption 41 wide gives 39.5, rounded to
  // 40.
  const float x = std::round((rect.min.x + rect.max.x) / 2 - width / 2);
  const float y = button_text_row(access.shown, rect.min.y, rect.height());
  paint_galley(p, x, y, *galley(ctx, tahoma(), access.shown), colours.text);

  if (access.has_key && winui::cues(ui)) {
    const auto [left, right] = char_span(ctx, tahoma(), access.shown, access.index, x);
    fill_l(ui, left, y + 3, right, y + 3, colours.text);
  }
  // Does not depend on the cues, so the key works while its underline is hidden. A taken key sets
  // `clicked`, and callers handle it like a mouse click.
  if (access.has_key && enabled) {
    const char32_t c = char_at(access.shown, offset_of(access.shown, access.index));
    if (take_access_key(ui, c)) r.clicked = true;
  }
  // With focus_when_none the ring also shows while no widget has the focus.
  if (r.has_focus || (focus_when_none && !ui.focused())) {
    const tk::Rect ring{{rect.min.x + 2, rect.min.y + 2}, {rect.max.x - 2, rect.max.y - 2}};
    focus_ring_round(ui, ring, std::max(radius - 2, 0.0f));
  }
  if (cut) ui.hover_text(r, without_ampersands(label));
  return r;
}

tk::Response button(tk::Ui& ui, tk::Rect rect, std::string_view label, ButtonKind kind,
                    bool focus_when_none, bool has_access_key, std::size_t access_index) {
  const std::string_view translated = i18n::t(label);
  // access_index counts characters of the untranslated label, so it is dropped once translation
  // changes the text; a key then comes from an ampersand in the translation.
  if (!has_access_key || translated != label) {
    return button_face(ui, rect, translated, kind, focus_when_none);
  }
  std::string marked(label);
  // "Cancel" with index 0 becomes "&Cancel", the form split_access reads.
  marked.insert(offset_of(marked, access_index), "&");
  return button_face(ui, rect, marked, kind, focus_when_none);
}

// With a reason the button is drawn disabled whatever `kind` says, shows the reason on hover and
// never reports a click.
tk::Response button_or_reason(tk::Ui& ui, tk::Rect rect, std::string_view label, ButtonKind kind,
                              std::optional<std::string_view> reason, bool focus_when_none) {
  if (!reason) return button(ui, rect, label, kind, focus_when_none, false, 0);
  tk::Response r = button(ui, rect, label, ButtonKind::disabled, false, false, 0);
  ui.hover_text(r, *reason);
  r.clicked = false;
  return r;
}

// Lays the row out against its right edge with gaps of 8. The responses come back in the order of
// `buttons`.
std::vector<tk::Response> buttons_light_right(tk::Ui& ui, float origin_x, float origin_y,
                                              float row_right, float row_y,
                                              std::span<const RowButton> buttons) {
  std::vector<float> widths;
  widths.reserve(buttons.size());
  for (const RowButton& b : buttons)
    widths.push_back(button_width(ui.context(), b.label));
  const std::vector<Placed> placed = row_to_right(widths, origin_x + row_right, 8);
  const std::optional<float> mirror = axis();
  const float top = origin_y + row_y;
  std::vector<tk::Response> out;
  out.reserve(buttons.size());
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    float left = placed[i].x;
    // Reflects the button about the axis, its right edge becoming the left: axis 500, left 400 and
    // width 80 give 500 - 480 = 20.
    if (mirror) left = *mirror - (left + placed[i].width);
    const tk::Rect rect{{left, top}, {left + placed[i].width, top + 21}};
    out.push_back(button_face(ui, rect, i18n::t(buttons[i].label), buttons[i].kind, false));
  }
  return out;
}

}  // namespace skerrydownloadmanager::winui
