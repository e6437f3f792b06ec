#pragma once
// The system-wide shortcut that shows or hides the main window: its text form, and its grab on
// the X server's root window, kept by a thread of its own that reports presses and a failed
// grab through two flags the UI thread reads each frame.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "jvr_platform/desktop_log.hpp"

namespace jvr_platform::hotkey {

// The key of a shortcut: the letters, the digits, F1 to F12, then the named keys.
enum class HotKeyCode : std::uint8_t {
  A,
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z,
  D0,
  D1,
  D2,
  D3,
  D4,
  D5,
  D6,
  D7,
  D8,
  D9,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  Space,
  Tab,
  Enter,
  Grave,
  Minus,
  Equals,
  BracketLeft,
  BracketRight,
  Backslash,
  Semicolon,
  Quote,
  Comma,
  Period,
  Slash,
  Up,
  Down,
  Left,
  Right,
  Home,
  End,
  PageUp,
  PageDown,
};
inline constexpr int kHotKeyCodes = 70;

std::string_view name(HotKeyCode code);
// The X keysym of the key.
unsigned long keysym(HotKeyCode code);

struct Shortcut {
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
  bool cmd = false;  // the Windows key: Mod4
  HotKeyCode key = HotKeyCode::A;
  bool operator==(const Shortcut&) const = default;

  // Modifier names and one key joined by "+", in any case and order; none when it names no
  // key or two, has no Ctrl, Alt or Cmd, or would take an editing key (Ctrl+C, Cmd+V…).
  static std::optional<Shortcut> parse(std::string_view text);
  // "Ctrl", "Alt", "Shift", "Cmd" as set, then the key's name, joined by "+".
  std::string canonical() const;
  // The flags at bits 0, 8, 16 and 24 and the key at bits 32 to 39.
  std::uint64_t packed() const;
};

// Keeps the setting's shortcut grabbed. Only the UI thread calls `apply` and destroys it.
class GlobalHotkey {
 public:
  enum class State : std::uint8_t { Unregistered, Registering, Registered, Failed };

  // An empty display name means $DISPLAY; `pass` asks the window for a UI pass.
  explicit GlobalHotkey(std::string display = {}, UiPass pass = {});
  ~GlobalHotkey();
  GlobalHotkey(const GlobalHotkey&) = delete;
  GlobalHotkey& operator=(const GlobalHotkey&) = delete;

  // Called every frame with the setting; a change releases the old grab and grabs anew.
  void apply(std::string_view text);
  // One press acted on once.
  bool take_pressed();
  // Stays set until the next change of the shortcut.
  bool failed() const;
  State state() const;

  struct Flags;
  class Grab;

 private:
  std::string display_;
  UiPass pass_;
  std::string applied_;
  std::shared_ptr<Flags> flags_;
  std::unique_ptr<Grab> grab_;
};

}  // namespace jvr_platform::hotkey
