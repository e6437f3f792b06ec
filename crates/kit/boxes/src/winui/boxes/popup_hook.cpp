/*
 * Shows a popup menu through a replaceable hook, and falls back to a menu without drawing when no
 * hook is set. show_popup passes the same arguments to either one and returns its outcome. Apart
 * from that, a one-shot flag in the UI memory records that a menu was opened from the keyboard,
 * for whichever popup asks for it.
 */
#include <cctype>

#include "skerrydownloadmanager/winui/access.hpp"
#include "skerrydownloadmanager/winui/edit_menu.hpp"

namespace skerrydownloadmanager::winui {

namespace {

PopupHook& hook() {
  // Built on first use and shared by the whole program, so a later set_popup_hook replaces the
  // earlier hook.
  static PopupHook h;
  return h;
}

// The lower-case access character of a label ("Cu&t" gives 't'), 0 without one.
char access_char(std::string_view label) {
  // "&&" stands for a plain ampersand and is skipped as a pair: "A && &B" gives 'b'. The bound
  // leaves out an ampersand at the very end, which has no character after it.
  for (std::size_t i = 0; i + 1 < label.size(); ++i) {
    if (label[i] != '&') continue;
    if (label[i + 1] == '&') {
      ++i;
      continue;
    }
    return static_cast<char>(std::tolower(static_cast<unsigned char>(label[i + 1])));
  }
  return 0;
}

// Until the program's popup menu draws them: the entries as nodes for screen readers and
// tests, an enabled entry's access key chooses it, Escape or a press elsewhere closes.
PopupOutcome describe_only(tk::Ui& ui, std::string_view name, tk::Pos2 at,
                           std::span<const MenuItem> entries) {
  const tk::Id menu = tk::Id::of("popup", name, ui.viewport_id());
  tk::Response r = ui.interact({at, at}, menu, tk::Sense::hover());
  ui.describe(r, {.role = tk::Role::menu, .label = std::string(name)});
  ui.access().push_parent(menu);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].separator) continue;
    tk::Response item = ui.interact({at, at}, tk::Id::with(menu, i), tk::Sense::hover());
    ui.describe(item, {.role = tk::Role::menu_item,
                       .enabled = entries[i].enabled,
                       .label = clean_access_marks(entries[i].label)});
  }
  ui.access().pop_parent();

  PopupOutcome out;
  auto choose = [&](char c) {
    // Disabled entries are passed over, so with a shared access key the first enabled entry wins.
    for (const MenuItem& m : entries)
      if (!m.separator && m.enabled && access_char(m.label) == c) {
        out = {PopupKind::chosen, m.command};
        return true;
      }
    return false;
  };
  // Returning true removes the event. Once the menu is chosen or closed, the later events stay in
  // the queue.
  std::erase_if(ui.events(), [&](const tk::Event& e) {
    if (out.kind != PopupKind::open) return false;
    if (const auto* t = std::get_if<tk::ev::Text>(&e); t && t->text.size() == 1) {
      choose(static_cast<char>(std::tolower(static_cast<unsigned char>(t->text[0]))));
      // A typed character is swallowed even if it matches no entry, so it does not reach a text
      // box under the menu.
      return true;
    }
    if (const auto* k = std::get_if<tk::ev::Key>(&e)) {
      if (!k->pressed) return true;
      if (k->key == tk::Key::Escape) out.kind = PopupKind::closed;
      const auto n = k->key.name();
      if (n.size() == 1 && std::isalpha(static_cast<unsigned char>(n[0])) && !k->modifiers.ctrl &&
          !k->modifiers.alt)
        choose(static_cast<char>(std::tolower(static_cast<unsigned char>(n[0]))));
      return true;
    }
    if (const auto* b = std::get_if<tk::ev::PointerButton>(&e);
        b && b->pressed && b->button == tk::PointerButton::Primary) {
      out.kind = PopupKind::closed;
      // The closing press is left in the queue, so what lies under it can still react.
      return false;
    }
    return false;
  });
  return out;
}

}  // namespace

void mark_keyboard_opening(tk::Ui& ui, std::string_view name) {
  ui.memory().set(tk::Id::of("popup-keyboard", name, ui.viewport_id()), true);
}

bool take_keyboard_opening(tk::Ui& ui, std::string_view name) {
  // Taking the flag also clears it, so one marking counts for one opening. The name and viewport
  // must be the same as in mark_keyboard_opening.
  return ui.memory().take<bool>(tk::Id::of("popup-keyboard", name, ui.viewport_id())).has_value();
}

void set_popup_hook(PopupHook h) {
  hook() = std::move(h);
}

PopupOutcome show_popup(tk::Ui& ui, std::string_view name, tk::Pos2 at,
                        std::span<const MenuItem> entries) {
  if (hook()) return hook()(ui, name, at, entries);
  return describe_only(ui, name, at, entries);
}

}  // namespace skerrydownloadmanager::winui
