#pragma once
// The keys of the commands and the labels menus show beside them, in one table.

#include <array>
#include <string_view>

#include "jvr_toolkit/key.hpp"
#include "skerrydownloadmanager/app/cmd.hpp"

namespace skerrydownloadmanager::app {

struct Shortcut {
  // Who takes the key: the main window (with focus anywhere, or only while no field has it),
  // the list when it has the focus, or the interface scale.
  enum class Taker { window, unfocused_window, list, scale };

  Cmd::Kind command;
  tk::Key key;
  tk::Modifiers modifiers;
  // Empty for a second key of a command whose first one is shown.
  std::string_view label;
  Taker taker;
};

inline constexpr std::array<Shortcut, 12> kShortcuts = {{
    {Cmd::Kind::Find, tk::Key::F, {.ctrl = true}, "Ctrl+F", Shortcut::Taker::window},
    {Cmd::Kind::FindNext, tk::Key::F3, {}, "F3", Shortcut::Taker::window},
    {Cmd::Kind::AddUrl, tk::Key::N, {.ctrl = true}, "Ctrl+N", Shortcut::Taker::window},
    {Cmd::Kind::BatchClipboard, tk::Key::B, {.ctrl = true}, "Ctrl+B", Shortcut::Taker::window},
    {Cmd::Kind::MoveRename, tk::Key::M, {.ctrl = true}, "Ctrl+M", Shortcut::Taker::window},
    {Cmd::Kind::MoveRename, tk::Key::F2, {}, "", Shortcut::Taker::window},
    {Cmd::Kind::Remove, tk::Key::Delete, {}, "Delete", Shortcut::Taker::unfocused_window},
    {Cmd::Kind::RemoveWithFiles,
     tk::Key::Delete,
     {.shift = true},
     "Shift+Delete",
     Shortcut::Taker::unfocused_window},
    {Cmd::Kind::Open, tk::Key::Enter, {}, "Enter", Shortcut::Taker::list},
    {Cmd::Kind::Properties, tk::Key::Enter, {.alt = true}, "Alt+Enter", Shortcut::Taker::list},
    {Cmd::Kind::SelectAll, tk::Key::A, {.ctrl = true}, "Ctrl+A", Shortcut::Taker::list},
    // The natural size only: the other sizes have no key of their own.
    {Cmd::Kind::InterfaceSize, tk::Key::Num0, {.ctrl = true}, "Ctrl+0", Shortcut::Taker::scale},
}};

// The command's first entry; every command asked for has one.
constexpr const Shortcut& shortcut_of(Cmd::Kind command) {
  for (const Shortcut& s : kShortcuts)
    if (s.command == command) return s;
  return kShortcuts.front();
}

}  // namespace skerrydownloadmanager::app
