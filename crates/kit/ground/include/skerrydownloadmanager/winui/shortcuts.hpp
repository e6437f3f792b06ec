#pragma once
// Every key binding of the program and the label menus show beside it, in one table: the main
// window, the list and the interface scale read their keys from it.

#include <array>
#include <cstdint>
#include <string_view>

#include "jvr_toolkit/key.hpp"

namespace skerrydownloadmanager::winui {

// What a key does; the program's commands of the same names carry it out.
enum class Binding : std::uint8_t {
  Find,
  FindNext,
  AddUrl,
  BatchClipboard,
  MoveRename,
  Remove,
  RemoveWithFiles,
  Open,
  Properties,
  SelectAll,
  NaturalSize,  // the last: the check below the table counts up to it
};

struct Shortcut {
  // Who takes the key: the main window (with focus anywhere, or only while no field has it),
  // the list when it has the focus, or the interface scale.
  enum class Taker { window, unfocused_window, list, scale };

  Binding binding;
  tk::Key key;
  tk::Modifiers modifiers;
  // Empty for a second key of a binding whose first one is shown.
  std::string_view label;
  Taker taker;
};

inline constexpr std::array<Shortcut, 12> kShortcuts = {{
    {Binding::Find, tk::Key::F, {.ctrl = true}, "Ctrl+F", Shortcut::Taker::window},
    {Binding::FindNext, tk::Key::F3, {}, "F3", Shortcut::Taker::window},
    {Binding::AddUrl, tk::Key::N, {.ctrl = true}, "Ctrl+N", Shortcut::Taker::window},
    {Binding::BatchClipboard, tk::Key::B, {.ctrl = true}, "Ctrl+B", Shortcut::Taker::window},
    {Binding::MoveRename, tk::Key::M, {.ctrl = true}, "Ctrl+M", Shortcut::Taker::window},
    {Binding::MoveRename, tk::Key::F2, {}, "", Shortcut::Taker::window},
    {Binding::Remove, tk::Key::Delete, {}, "Delete", Shortcut::Taker::unfocused_window},
    {Binding::RemoveWithFiles,
     tk::Key::Delete,
     {.shift = true},
     "Shift+Delete",
     Shortcut::Taker::unfocused_window},
    {Binding::Open, tk::Key::Enter, {}, "Enter", Shortcut::Taker::list},
    {Binding::Properties, tk::Key::Enter, {.alt = true}, "Alt+Enter", Shortcut::Taker::list},
    {Binding::SelectAll, tk::Key::A, {.ctrl = true}, "Ctrl+A", Shortcut::Taker::list},
    // The natural size only: the other sizes have no key of their own.
    {Binding::NaturalSize, tk::Key::Num0, {.ctrl = true}, "Ctrl+0", Shortcut::Taker::scale},
}};

// A binding without a row would take the first row's key.
static_assert([] {
  for (int b = 0; b <= static_cast<int>(Binding::NaturalSize); ++b) {
    bool found = false;
    for (const Shortcut& s : kShortcuts)
      found = found || s.binding == static_cast<Binding>(b);
    if (!found) return false;
  }
  return true;
}());

// The binding's first entry; every binding has one.
constexpr const Shortcut& shortcut_of(Binding binding) {
  for (const Shortcut& s : kShortcuts)
    if (s.binding == binding) return s;
  return kShortcuts.front();
}

}  // namespace skerrydownloadmanager::winui
