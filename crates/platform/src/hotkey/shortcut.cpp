#include <X11/keysym.h>

#include <array>
#include <cctype>
#include <vector>

#include "jvr_platform/hotkey.hpp"
#include "kiln_text/ascii.hpp"

namespace jvr_platform::hotkey {
namespace {

struct Named {
  std::string_view name;
  unsigned long keysym;
};

// Indexed by the code from F1 on (the letters and digits are computed).
constexpr std::array<Named, kHotKeyCodes - 36> kNamed = {{
    {"F1", XK_F1},        {"F2", XK_F2},         {"F3", XK_F3},         {"F4", XK_F4},
    {"F5", XK_F5},        {"F6", XK_F6},         {"F7", XK_F7},         {"F8", XK_F8},
    {"F9", XK_F9},        {"F10", XK_F10},       {"F11", XK_F11},       {"F12", XK_F12},
    {"Space", XK_space},  {"Tab", XK_Tab},       {"Enter", XK_Return},  {"`", XK_grave},
    {"-", XK_minus},      {"=", XK_equal},       {"[", XK_bracketleft}, {"]", XK_bracketright},
    {"\\", XK_backslash}, {";", XK_semicolon},   {"'", XK_apostrophe},  {",", XK_comma},
    {".", XK_period},     {"/", XK_slash},       {"Up", XK_Up},         {"Down", XK_Down},
    {"Left", XK_Left},    {"Right", XK_Right},   {"Home", XK_Home},     {"End", XK_End},
    {"PageUp", XK_Prior}, {"PageDown", XK_Next},
}};

constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::string_view kDigits = "0123456789";

// The other spellings a key may be written with, upper-cased.
struct Alias {
  std::string_view text;
  HotKeyCode code;
};
constexpr Alias kAliases[] = {
    {"RETURN", HotKeyCode::Enter},
    {"GRAVE", HotKeyCode::Grave},
    {"BACKQUOTE", HotKeyCode::Grave},
    {"MINUS", HotKeyCode::Minus},
    {"EQUALS", HotKeyCode::Equals},
    {"PLUS", HotKeyCode::Equals},
    {"BRACKETLEFT", HotKeyCode::BracketLeft},
    {"OPENBRACKET", HotKeyCode::BracketLeft},
    {"BRACKETRIGHT", HotKeyCode::BracketRight},
    {"CLOSEBRACKET", HotKeyCode::BracketRight},
    {"BACKSLASH", HotKeyCode::Backslash},
    {"SEMICOLON", HotKeyCode::Semicolon},
    {"QUOTE", HotKeyCode::Quote},
    {"APOSTROPHE", HotKeyCode::Quote},
    {"COMMA", HotKeyCode::Comma},
    {"PERIOD", HotKeyCode::Period},
    {"SLASH", HotKeyCode::Slash},
    {"ARROWUP", HotKeyCode::Up},
    {"ARROWDOWN", HotKeyCode::Down},
    {"ARROWLEFT", HotKeyCode::Left},
    {"ARROWRIGHT", HotKeyCode::Right},
    {"PGUP", HotKeyCode::PageUp},
    {"PGDN", HotKeyCode::PageDown},
};

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return out;
}

std::optional<HotKeyCode> key_named(const std::string& up) {
  if (up.size() == 1) {
    if (auto i = kLetters.find(up[0]); i != std::string_view::npos) return HotKeyCode(i);
    if (auto i = kDigits.find(up[0]); i != std::string_view::npos) return HotKeyCode(26 + i);
  }
  // The table's own names (F1…, the punctuation, the words in upper case).
  for (std::size_t i = 0; i < kNamed.size(); ++i)
    if (upper(kNamed[i].name) == up) return HotKeyCode(36 + i);
  for (const Alias& a : kAliases)
    if (a.text == up) return a.code;
  return std::nullopt;
}

}  // namespace

std::string_view name(HotKeyCode code) {
  const auto v = std::size_t(code);
  if (v < 26) return kLetters.substr(v, 1);
  if (v < 36) return kDigits.substr(v - 26, 1);
  return kNamed[v - 36].name;
}

unsigned long keysym(HotKeyCode code) {
  const auto v = std::size_t(code);
  if (v < 26) return XK_a + v;
  if (v < 36) return XK_0 + (v - 26);
  return kNamed[v - 36].keysym;
}

std::optional<Shortcut> Shortcut::parse(std::string_view text) {
  text = kiln_text::trim_ascii(text);
  if (text.empty()) return std::nullopt;
  Shortcut s;
  bool have_key = false;
  while (!text.empty()) {
    const auto plus = text.find('+');
    const std::string_view part = kiln_text::trim_ascii(text.substr(0, plus));
    text = plus == std::string_view::npos ? std::string_view{} : text.substr(plus + 1);
    if (part.empty()) continue;
    const std::string up = upper(part);
    if (up == "CTRL" || up == "CONTROL" || up == "⌃") {
      s.ctrl = true;
    } else if (up == "ALT" || up == "OPT" || up == "OPTION" || up == "⌥") {
      s.alt = true;
    } else if (up == "SHIFT" || up == "⇧") {
      s.shift = true;
    } else if (up == "CMD" || up == "COMMAND" || up == "META" || up == "SUPER" || up == "WIN" ||
               up == "⌘") {
      s.cmd = true;
    } else {
      const auto key = key_named(up);
      if (!key || have_key) return std::nullopt;
      s.key = *key;
      have_key = true;
    }
  }
  if (!have_key || !(s.ctrl || s.alt || s.cmd)) return std::nullopt;
  // Ctrl or Cmd alone with an editing key would take copy, paste and undo from every program.
  const bool editing = s.key == HotKeyCode::A || s.key == HotKeyCode::C || s.key == HotKeyCode::V ||
                       s.key == HotKeyCode::X || s.key == HotKeyCode::Z;
  if (editing && !s.alt && !s.shift && s.ctrl != s.cmd) return std::nullopt;
  return s;
}

std::string Shortcut::canonical() const {
  std::string out;
  for (auto [on, label] : {std::pair{ctrl, "Ctrl"}, std::pair{alt, "Alt"},
                           std::pair{shift, "Shift"}, std::pair{cmd, "Cmd"}})
    if (on) out += std::string(label) + "+";
  return out + std::string(name(key));
}

std::uint64_t Shortcut::packed() const {
  return std::uint64_t(ctrl) | std::uint64_t(alt) << 8 | std::uint64_t(shift) << 16 |
         std::uint64_t(cmd) << 24 | std::uint64_t(key) << 32;
}

}  // namespace jvr_platform::hotkey
