/*
 * Runs a combo box for one frame and returns the index picked in that frame, or none. The open
 * flag lives in UI memory under the widget's id: it is read near the start, changed by clicks,
 * keys, accessibility actions and the popup's outcome, and stored again at the end. While the list
 * is shut, keys change the choice directly; once it is open, the popup takes over. The caller owns
 * the selected index, so a pick equal to it is not reported.
 */
#include <algorithm>
#include <cstdio>
#include <vector>

#include "skerrydownloadmanager/chrome/cursor.hpp"
#include "skerrydownloadmanager/chrome/popup.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/winui/access.hpp"
#include "skerrydownloadmanager/winui/dropdown.hpp"
#include "skerrydownloadmanager/winui/focus.hpp"
#include "skerrydownloadmanager/winui/ids.hpp"
#include "skerrydownloadmanager/winui/keys.hpp"
#include "skerrydownloadmanager/winui/look.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::winui {
using palette::Role;

namespace {

// Matching presses are erased from the frame's events, so nothing that runs later in the frame
// reacts to them again.
bool take_press(tk::Ui& ui, tk::Key key, tk::Modifiers mods) {
  return std::erase_if(ui.events(),
                       [&](const tk::Event& e) { return tk::is_key_press(e, key, mods); }) > 0;
}

// This frame's typed text, none while Alt, Ctrl or the command modifier is held.
std::string typed_text(tk::Ui& ui) {
  const tk::Modifiers m = ui.input().modifiers;
  if (m.alt || m.ctrl || m.command) return {};
  std::string out;
  // Control characters are dropped byte by byte. The cast to unsigned keeps the bytes of
  // multi-byte UTF-8 characters, which would compare as negative where char is signed.
  for (const tk::Event& e : ui.events())
    if (const auto* t = std::get_if<tk::ev::Text>(&e))
      for (char c : t->text)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) out.push_back(c);
  return out;
}

}  // namespace

std::string combo_popup_name(tk::Id id) {
  // Sixteen hex digits and the terminating null.
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llX", static_cast<unsigned long long>(id.value()));
  return std::string("combo-light-") + hex;
}

// Alt+Down is tried first; when it matches, F4 is not looked for and stays among the events.
bool combo_keys(tk::Ui& ui, const tk::Response& r) {
  if (!r.has_focus) return false;
  return take_press(ui, tk::Key::ArrowDown, {.alt = true}) || take_press(ui, tk::Key::F4, {});
}

std::optional<std::size_t> combo_light(tk::Ui& ui, tk::Rect rect,
                                       std::span<const std::string_view> items,
                                       std::size_t selected, bool enabled, std::string_view name) {
  const tk::Id id = widget_id(ui, "combo-light", name);
  tk::Response r = ui.interact(rect, tk::Memory::control_key(id, "button"),
                               enabled ? tk::Sense::clicks() : tk::Sense::hover());
  pass_focus_on(ui, r.id, enabled);
  // Has to run before r.clicked is read below: it takes back a pointer click that has just
  // dismissed the popup, which would otherwise open the list again at once.
  r = opener_click(ui, r);
  focus_on_press(ui, r);
  keep_keys(ui, r, false, true, false);

  const std::string popup_name = combo_popup_name(id);
  // A disabled combo counts as shut, and that value is stored at the end, so a list that was open
  // when the combo got disabled does not reappear once it is enabled again.
  bool open = enabled && ui.memory().get<bool>(id).value_or(false);
  const bool enter = std::ranges::any_of(ui.events(), [](const tk::Event& e) {
    const auto* k = std::get_if<tk::ev::Key>(&e);
    return k && k->pressed && k->key == tk::Key::Enter;
  });
  // A click reported in the same frame as an Enter press does not toggle the list.
  if (r.clicked && !enter) open = !open;

  std::vector<std::string> labels;
  labels.reserve(items.size());
  for (std::string_view item : items)
    labels.emplace_back(i18n::t(item));

  std::optional<std::size_t> change;
  auto choose = [&](std::size_t i) {
    if (i != selected) change = i;
  };
  // The check for items also guards the subtraction below, which would wrap around for an empty
  // list.
  if (!open && enabled && r.has_focus && !items.empty()) {
    const std::size_t last = items.size() - 1;
    if (combo_keys(ui, r)) {
      open = true;
      // Puts the popup's cursor on the current choice, or on the last row when the index lies
      // beyond the items.
      chrome::start_at(ui, popup_name, std::min(selected, last));
    }
    // The arrows stop at both ends and also cope with an index past the end: with 5 items and
    // selected = 9, Down gives min(10, 4) = 4 and Up gives min(9, 5) - 1 = 4.
    std::optional<std::size_t> key;
    if (take_key(ui, tk::Key::ArrowDown))
      key = std::min(selected + 1, last);
    else if (take_key(ui, tk::Key::ArrowUp))
      key = selected == 0 ? 0 : std::min(selected, last + 1) - 1;
    else if (take_key(ui, tk::Key::Home))
      key = 0;
    else if (take_key(ui, tk::Key::End))
      key = last;
    const tk::Id typed_key = tk::Memory::control_key(id, keys::kTyped);
    const Typed before = ui.memory().get<Typed>(typed_key).value_or(Typed{});
    const TypeAhead typed = type_ahead(labels, selected, typed_text(ui), before, ui.time());
    ui.memory().set(typed_key, typed.record);
    // A navigation key wins over the type-ahead match of the same frame, though the typed text has
    // been recorded either way.
    if (const auto c = key ? key : typed.candidate) choose(*c);
  }

  FaceState state = FaceState::normal;
  if (!enabled)
    state = FaceState::disabled;
  else if (r.pointer_down && r.hovered)
    state = FaceState::pressed;
  else if (open)
    state = FaceState::open;
  else if (r.hovered)
    state = FaceState::hot;
  Painter p{ui, tk::Layer::Middle, rect, axis()};
  dropdown_frame_light(p, rect, state);

  const std::string label = selected < labels.size() ? labels[selected] : std::string();
  expose_value(ui, r, label, enabled);
  if (enabled) {
    // The flags are gathered over the whole loop and applied afterwards, so when both actions
    // arrive in one frame, collapse wins.
    bool expand = false, collapse = false;
    for (const tk::Event& e : ui.events()) {
      const auto* a = std::get_if<tk::ev::Accessibility>(&e);
      if (!a || a->target != r.id) continue;
      if (a->action == tk::ev::Action::SetValue) {
        const auto from = a->value.find_first_not_of(" \t\r\n");
        const auto to = a->value.find_last_not_of(" \t\r\n");
        const std::string v =
            from == std::string::npos ? std::string() : a->value.substr(from, to - from + 1);
        // A screen reader may send the translated label or the untranslated item; the first row
        // that matches either is chosen, and a value matching none is ignored.
        for (std::size_t i = 0; i < items.size(); ++i)
          if (labels[i] == v || items[i] == v) {
            choose(i);
            break;
          }
      }
      expand = expand || a->action == tk::ev::Action::Expand;
      collapse = collapse || a->action == tk::ev::Action::Collapse;
    }
    if (expand) open = true;
    if (collapse) open = false;
    ui.access().node(r.id).expanded = open;
  }

  const palette::Colour ink = look().palette()[enabled ? Role::text : Role::text_disabled];
  // The 24 points leave room for the 5-point inset of the text and for the chevron, which starts
  // 13 points from the opposite edge.
  const std::string shown = ellipsize(ui.context(), tahoma(), label, rect.width() - 24);
  const auto s = axis();
  const tk::Rect drawn =
      text_start(p, tahoma(), s ? rect.max.x - 5 : rect.min.x + 5, rect.min.y + 13, shown, ink);
  // The full text is offered only when the label was cut and the list is shut.
  if (shown != label && !open) full_on_hover(ui, drawn, label, "combo-light-label", name);
  chevron_light(p, s ? rect.min.x + 5 : rect.max.x - 13, rect.min.y + 8, enabled);
  show_focus(ui, r, {{rect.min.x + 3, rect.min.y + 3}, {rect.max.x - 3, rect.max.y - 3}});

  if (open) {
    using E = chrome::MenuEntry<std::size_t>;
    std::vector<E> entries;
    entries.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
      entries.emplace_back(
          E::Radio{chrome::label(chrome::escape_marks(labels[i])), i, true, i == selected});
    // The popup hangs from the bottom edge of the control, from its right corner when the layout
    // is mirrored.
    chrome::PopupOutcome<std::size_t> out;
    chrome::popup(out, ui, popup_name, s ? rect.max.x : rect.min.x, rect.max.y, entries,
                  chrome::ShortcutOf<std::size_t>{});
    if (out.code == chrome::PopupCode::chosen) choose(out.payload);
    if (out.code == chrome::PopupCode::chosen || out.code == chrome::PopupCode::closed) {
      open = false;
      // The popup had the keyboard; giving the focus back to the button lets the arrows and
      // type-ahead work on.
      ui.request_focus(r.id);
    }
    // Enter is removed only after the popup has had its chance to see it, so controls handled
    // later in the frame do not act on the same press.
    take_key(ui, tk::Key::Enter);
  }
  ui.memory().set(id, open);
  return change;
}

}  // namespace skerrydownloadmanager::winui
