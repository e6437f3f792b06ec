#pragma once
// The General page's shortcut recorder: what a frame's key presses make of the shortcut, and how
// a stored shortcut and the held modifiers are shown.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "jvr_platform/hotkey.hpp"
#include "jvr_toolkit/event.hpp"

namespace skerrydownloadmanager::options::shortcut {

// The shortcut key of a keyboard key; none for a key a shortcut cannot use.
std::optional<jvr_platform::hotkey::HotKeyCode> key_of(tk::Key key);
// Ctrl or the Windows key alone may not take an editing key (A, C, V, X, Z).
bool allowed(const jvr_platform::hotkey::Shortcut& s);

enum class Decision { none, accepted, cancel, clear };
struct Captured {
  Decision decision = Decision::none;
  std::string canonical;  // the accepted shortcut
};
// The first key press among `events` that decides.
Captured capture(std::span<const tk::Event> events);

// A stored shortcut as shown ("Shift+Super+S"); a text that does not parse stays as it is.
std::string display(std::string_view stored);
// The modifiers held, "Ctrl+Shift+..."; empty when none is.
std::string held(const tk::Modifiers& m);

}  // namespace skerrydownloadmanager::options::shortcut
