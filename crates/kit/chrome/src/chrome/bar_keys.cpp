// The menu bar's keyboard: Alt alone, F10 alone and Alt with a heading's letter.
#include <algorithm>
#include <cctype>

#include "kiln_text/ascii.hpp"
#include "skerrydownloadmanager/chrome/menubar.hpp"
#include "skerrydownloadmanager/winui/cues.hpp"

namespace skerrydownloadmanager::chrome {
namespace {

// The Alt keys have no name of their own in the toolkit: a nameless key that changes Alt
// is one of them.
bool is_alt_key(const tk::ev::Key& k, const tk::Modifiers& before) {
  // Holding Alt repeats its key without changing the modifier, so a repeat counts too; otherwise
  // auto-repeat would look like another key and end Alt alone.
  return k.key == tk::Key::Unknown && (k.modifiers.alt != before.alt || k.repeat);
}

bool others_down(const tk::Modifiers& m) {
  return m.ctrl || m.shift || m.command;
}

}  // namespace

// Folds the events in order into `keys`, which carries a half-finished Alt gesture into later
// frames. Alt down in one frame sets alt_held and alt_alone; Alt up frames later, with nothing
// between, sets released_alone and opens heading 0.
BarKeysOutcome bar_keys(BarKeys& keys, std::span<const tk::Event> events,
                        std::span<const std::optional<std::string>> letters, bool blocked) {
  BarKeysOutcome out;
  std::optional<std::string> candidate;
  bool released_alone = false;
  bool f10 = false;
  for (const tk::Event& e : events) {
    // Once focus is lost the Alt release may go to another window. Clearing `last` as well makes
    // the next key event with Alt count as a fresh press.
    if (const auto* f = std::get_if<tk::ev::Focus>(&e); f && !f->focused) {
      keys.alt_held = keys.alt_alone = false;
      keys.last = {};
      continue;
    }
    if (std::holds_alternative<tk::ev::PointerButton>(e)) {
      if (std::get<tk::ev::PointerButton>(e).pressed) keys.alt_alone = false;
      continue;
    }
    if (const auto* t = std::get_if<tk::ev::Text>(&e)) {
      // AltGr reports Ctrl together with Alt, so text typed with Ctrl down is not taken as an
      // access letter.
      if (keys.alt_held && !keys.last.ctrl) candidate = kiln_text::ascii_lower(t->text);
      continue;
    }
    const auto* k = std::get_if<tk::ev::Key>(&e);
    if (!k) continue;
    const tk::Modifiers before = keys.last;
    const tk::Modifiers& now = k->modifiers;
    keys.last = now;
    const bool alt_key = is_alt_key(*k, before);
    // The change from `before` to `now` drives the flags: Alt going down starts the gesture,
    // another modifier while it stays down spoils it, and Alt going up ends it and saves whether
    // it was still alone.
    if (now.alt && !before.alt) {
      keys.alt_held = true;
      keys.alt_alone = !others_down(now);
    } else if (now.alt && before.alt) {
      keys.alt_alone = keys.alt_alone && !others_down(now);
    } else if (!now.alt && keys.alt_held) {
      released_alone = keys.alt_alone;
      keys.alt_held = keys.alt_alone = false;
    }
    // Only a press of some key other than Alt gets past here, and it ends Alt alone.
    if (!k->pressed || alt_key) continue;
    keys.alt_alone = false;
    if (now.alt && !now.ctrl && !now.command) candidate = kiln_text::ascii_lower(k->key.name());
    if (k->key == tk::Key::F10 && !now.alt && !now.ctrl && !now.shift && !now.command) f10 = true;
  }
  // Read before the blocked branch clears alt_held, so cues are still reported in the call that
  // clears it.
  out.cues = keys.alt_held;
  // `last` stays up to date while blocked, so an Alt still down afterwards is no new press and its
  // release opens nothing.
  if (blocked) {
    keys.alt_held = keys.alt_alone = false;
    return out;
  }
  if (candidate) {
    for (std::size_t i = 0; i < letters.size(); ++i) {
      if (letters[i] && *letters[i] == *candidate) {
        out.open = i;
        break;
      }
    }
  }
  // A matching letter wins over Alt alone and F10.
  if (!out.open && (released_alone || f10)) out.open = 0;
  // A letter that arrived only as text has not cleared alt_alone yet; without this, the later Alt
  // release would open the first menu.
  if (out.open) keys.alt_alone = false;
  return out;
}

std::string menu_name(std::size_t index) {
  return "menu-" + std::to_string(index);
}

// The remainder keeps the sign of its left side, so n is added to a negative one: with 5 headings,
// 0 and step -1 give -1, then 4; 4 and step 1 give 0.
std::size_t next_heading(std::size_t index, int step, std::size_t count) {
  if (count == 0) return 0;
  const auto n = static_cast<long long>(count);
  const long long next = (static_cast<long long>(index) + step) % n;
  return static_cast<std::size_t>(next < 0 ? next + n : next);
}

void menu_bar_keys(tk::Ui& ui, MenuBarState& state, bool blocked) {
  std::vector<std::optional<std::string>> letters;
  for (const BarHeading& h : menus(ui.context()))
    letters.push_back(access_key(h.label));
  const BarKeysOutcome k = bar_keys(state.keys, ui.events(), letters, blocked);
  if (k.cues) winui::show_cues(ui);
  if (!k.open) return;
  // The keys that opened the menu are not the menu's own keys.
  std::erase_if(ui.events(), [](const tk::Event& e) {
    const auto* key = std::get_if<tk::ev::Key>(&e);
    return std::holds_alternative<tk::ev::Text>(e) ||
           (key && key->pressed && (key->modifiers.alt || key->key == tk::Key::F10));
  });
  state.open = k.open;
  start_keyboard(ui, menu_name(*k.open));
  ui.request_repaint();
}

bool pressed_on_heading(tk::Ui& ui, const MenuBarInput& in) {
  const std::size_t count = menus(ui.context()).size();
  return std::ranges::any_of(ui.events(), [&](const tk::Event& e) {
    const auto* b = std::get_if<tk::ev::PointerButton>(&e);
    if (!b || !b->pressed) return false;
    for (std::size_t i = 0; i < count; ++i)
      if (heading_rect(ui, in, i).contains(b->pos)) return true;
    return false;
  });
}

void menu_bar_headings(tk::Ui& ui, const MenuBarInput& in, MenuBarState& state) {
  const MenuBarAnswer asked = menu_bar(ui, in);
  if (state.open) {
    // The same id must be built here as the one the heading is announced under, or a collapse
    // request finds no match.
    const tk::Id open = tk::Id::with(ui.viewport_id(), "menubar", *state.open);
    const bool collapse = std::ranges::any_of(ui.events(), [&](const tk::Event& e) {
      const auto* a = std::get_if<tk::ev::Accessibility>(&e);
      return a && a->target == open && a->action == tk::ev::Action::Collapse;
    });
    // Returning here drops what the bar answered this frame, so a collapse wins over a heading
    // asked for at the same time.
    if (collapse) {
      state.open.reset();
      ui.request_repaint();
      return;
    }
  }
  if (!asked.open) return;
  // The bar answers the open menu's own heading only for a click on it: that closes it.
  state.open = state.open == asked.open ? std::nullopt : asked.open;
  ui.request_repaint();
}

}  // namespace skerrydownloadmanager::chrome
