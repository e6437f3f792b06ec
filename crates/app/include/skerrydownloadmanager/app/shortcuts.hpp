/*
 * A stateless constexpr switch maps each binding to a command kind, so it also works in constant
 * expressions.
 */
#pragma once
// The command that carries out each key binding of the kit's table.

#include "skerrydownloadmanager/app/cmd.hpp"
#include "skerrydownloadmanager/winui/shortcuts.hpp"

namespace skerrydownloadmanager::app {

constexpr Cmd::Kind command_of(winui::Binding binding) {
  using B = winui::Binding;
  // Without a default label, compilers that check enum switches can warn when a new binding has no
  // case.
  switch (binding) {
    case B::Find:
      return Cmd::Kind::Find;
    case B::FindNext:
      return Cmd::Kind::FindNext;
    case B::AddUrl:
      return Cmd::Kind::AddUrl;
    case B::BatchClipboard:
      return Cmd::Kind::BatchClipboard;
    case B::MoveRename:
      return Cmd::Kind::MoveRename;
    case B::Remove:
      return Cmd::Kind::Remove;
    case B::RemoveWithFiles:
      return Cmd::Kind::RemoveWithFiles;
    case B::Open:
      return Cmd::Kind::Open;
    case B::Properties:
      return Cmd::Kind::Properties;
    case B::SelectAll:
      return Cmd::Kind::SelectAll;
    // The one pair whose names differ.
    case B::NaturalSize:
      return Cmd::Kind::InterfaceSize;
  }
  // A value matching no case ends here and gives the same command as B::Find.
  return Cmd::Kind::Find;
}

}  // namespace skerrydownloadmanager::app
