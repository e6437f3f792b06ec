#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tk {

// Keys by their printed names ("S", "7", "F5", "Enter", "ArrowUp", "PageDown").
class Key {
 public:
  enum Code : std::uint8_t {
    // clang-format off
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12, F13, F14, F15, F16, F17, F18, F19, F20,
  ArrowDown, ArrowLeft, ArrowRight, ArrowUp,
  Escape, Tab, Backspace, Enter, Space, Insert, Delete, Home, End, PageUp, PageDown,
  Minus, Plus, Equals, Comma, Period, Slash, Backslash, Semicolon, Quote, OpenBracket,
  CloseBracket, Backtick, Menu,
  Unknown,
    // clang-format on
  };

  constexpr Key(Code code = Unknown) : code_(code) {}
  static std::optional<Key> from_name(std::string_view name);
  std::string_view name() const;
  constexpr Code code() const { return code_; }
  constexpr bool operator==(const Key&) const = default;

 private:
  Code code_;
};

struct Modifiers {
  bool alt = false;
  bool ctrl = false;
  bool shift = false;
  bool command = false;  // the platform's shortcut modifier (Ctrl here)
  bool super = false;    // the Windows key (SDL's GUI modifier)
  bool operator==(const Modifiers&) const = default;
  bool none() const { return !alt && !ctrl && !shift; }
};

}  // namespace tk
