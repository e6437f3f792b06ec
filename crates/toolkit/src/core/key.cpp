#include "jvr_toolkit/key.hpp"

#include <array>

namespace tk {
namespace {

constexpr std::array<std::string_view, static_cast<std::size_t>(Key::Unknown) + 1> kNames = {
    // clang-format off
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R",
    "S", "T", "U", "V", "W", "X", "Y", "Z",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12", "F13", "F14",
    "F15", "F16", "F17", "F18", "F19", "F20",
    "ArrowDown", "ArrowLeft", "ArrowRight", "ArrowUp",
    "Escape", "Tab", "Backspace", "Enter", "Space", "Insert", "Delete", "Home", "End",
    "PageUp", "PageDown",
    "Minus", "Plus", "Equals", "Comma", "Period", "Slash", "Backslash", "Semicolon", "Quote",
    "OpenBracket", "CloseBracket", "Backtick", "Menu",
    "Unknown",
    // clang-format on
};

}  // namespace

std::optional<Key> Key::from_name(std::string_view name) {
  for (std::size_t i = 0; i + 1 < kNames.size(); ++i)
    if (kNames[i] == name) return Key(static_cast<Code>(i));
  return std::nullopt;
}

std::string_view Key::name() const {
  return kNames.at(code_);
}

}  // namespace tk
