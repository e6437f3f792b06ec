#include "skerrydownloadmanager/options/shortcut.hpp"

#include <variant>

namespace skerrydownloadmanager::options::shortcut {

using jvr_platform::hotkey::HotKeyCode;
using jvr_platform::hotkey::Shortcut;

std::optional<HotKeyCode> key_of(tk::Key key) {
  using K = tk::Key;
  const K::Code c = key.code();
  const auto from = [](K::Code code, K::Code first, HotKeyCode base) {
    return HotKeyCode(static_cast<int>(base) + (static_cast<int>(code) - static_cast<int>(first)));
  };
  if (c >= K::A && c <= K::Z) return from(c, K::A, HotKeyCode::A);
  if (c >= K::Num0 && c <= K::Num9) return from(c, K::Num0, HotKeyCode::D0);
  if (c >= K::F1 && c <= K::F12) return from(c, K::F1, HotKeyCode::F1);
  switch (c) {
    case K::Space:
      return HotKeyCode::Space;
    case K::Tab:
      return HotKeyCode::Tab;
    case K::Enter:
      return HotKeyCode::Enter;
    case K::Backtick:
      return HotKeyCode::Grave;
    case K::Minus:
      return HotKeyCode::Minus;
    case K::Equals:
    case K::Plus:
      return HotKeyCode::Equals;
    case K::OpenBracket:
      return HotKeyCode::BracketLeft;
    case K::CloseBracket:
      return HotKeyCode::BracketRight;
    case K::Backslash:
      return HotKeyCode::Backslash;
    case K::Semicolon:
      return HotKeyCode::Semicolon;
    case K::Quote:
      return HotKeyCode::Quote;
    case K::Comma:
      return HotKeyCode::Comma;
    case K::Period:
      return HotKeyCode::Period;
    case K::Slash:
      return HotKeyCode::Slash;
    case K::ArrowUp:
      return HotKeyCode::Up;
    case K::ArrowDown:
      return HotKeyCode::Down;
    case K::ArrowLeft:
      return HotKeyCode::Left;
    case K::ArrowRight:
      return HotKeyCode::Right;
    case K::Home:
      return HotKeyCode::Home;
    case K::End:
      return HotKeyCode::End;
    case K::PageUp:
      return HotKeyCode::PageUp;
    case K::PageDown:
      return HotKeyCode::PageDown;
    default:
      return std::nullopt;
  }
}

bool allowed(const Shortcut& s) {
  const bool only_ctrl = s.ctrl && !s.alt && !s.shift && !s.cmd;
  const bool only_cmd = s.cmd && !s.ctrl && !s.alt && !s.shift;
  const bool editing = s.key == HotKeyCode::A || s.key == HotKeyCode::C || s.key == HotKeyCode::V ||
                       s.key == HotKeyCode::X || s.key == HotKeyCode::Z;
  return !((only_ctrl || only_cmd) && editing);
}

Captured capture(std::span<const tk::Event> events) {
  for (const tk::Event& e : events) {
    const auto* k = std::get_if<tk::ev::Key>(&e);
    if (!k || !k->pressed) continue;
    const tk::Modifiers& m = k->modifiers;
    if (m.ctrl || m.alt || m.super) {
      const auto key = key_of(k->key);
      if (!key) continue;
      const Shortcut s{m.ctrl, m.alt, m.shift, m.super, *key};
      if (!allowed(s)) continue;
      return {Decision::accepted, s.canonical()};
    }
    if (m.shift) continue;
    if (k->key == tk::Key::Escape) return {Decision::cancel, {}};
    if (k->key == tk::Key::Backspace || k->key == tk::Key::Delete) return {Decision::clear, {}};
  }
  return {};
}

namespace {

std::string joined(bool ctrl, bool alt, bool shift, bool super, std::string_view last) {
  std::string out;
  const auto add = [&](bool on, std::string_view name) {
    if (!on) return;
    out += name;
    out += '+';
  };
  add(ctrl, "Ctrl");
  add(alt, "Alt");
  add(shift, "Shift");
  add(super, "Super");
  out += last;
  return out;
}

}  // namespace

std::string display(std::string_view stored) {
  const auto s = Shortcut::parse(stored);
  if (!s) return std::string(stored);
  return joined(s->ctrl, s->alt, s->shift, s->cmd, jvr_platform::hotkey::name(s->key));
}

std::string held(const tk::Modifiers& m) {
  if (!m.ctrl && !m.alt && !m.shift && !m.super) return {};
  return joined(m.ctrl, m.alt, m.shift, m.super, "...");
}

}  // namespace skerrydownloadmanager::options::shortcut
