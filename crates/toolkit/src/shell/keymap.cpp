/*
 * Translates SDL's key codes, modifiers and events into the toolkit's own. event_from_sdl() is the
 * way in for events: it gives a key event both the layout's meaning and the key's position, and
 * adds modifiers to key, button and wheel events. No state is kept here, though the button and
 * wheel cases read SDL's current modifier state. Keys with no counterpart become Key::Unknown, and
 * other events an empty optional.
 */
#include "keymap.hpp"

namespace tk::shell {

Key key_from_sdl(SDL_Keycode c) {
  // Offsets into a run need both enumerations to be consecutive: SDLK_c is SDLK_a + 2 and so lands
  // on Key::A + 2.
  if (c >= SDLK_a && c <= SDLK_z) return Key(static_cast<Key::Code>(Key::A + (c - SDLK_a)));
  if (c >= SDLK_0 && c <= SDLK_9) return Key(static_cast<Key::Code>(Key::Num0 + (c - SDLK_0)));
  if (c >= SDLK_F1 && c <= SDLK_F12) return Key(static_cast<Key::Code>(Key::F1 + (c - SDLK_F1)));
  // A range of its own, because SDL's codes from F13 on don't follow F12's; F21 to F24 end as
  // Unknown.
  if (c >= SDLK_F13 && c <= SDLK_F20) return Key(static_cast<Key::Code>(Key::F13 + (c - SDLK_F13)));
  switch (c) {
    case SDLK_DOWN:
      return Key::ArrowDown;
    case SDLK_LEFT:
      return Key::ArrowLeft;
    case SDLK_RIGHT:
      return Key::ArrowRight;
    case SDLK_UP:
      return Key::ArrowUp;
    case SDLK_ESCAPE:
      return Key::Escape;
    case SDLK_TAB:
      return Key::Tab;
    case SDLK_BACKSPACE:
      return Key::Backspace;
    case SDLK_RETURN:
    // The keypad's Enter, minus and plus share the main keys' values, so callers can't tell them
    // apart.
    case SDLK_KP_ENTER:
      return Key::Enter;
    case SDLK_SPACE:
      return Key::Space;
    case SDLK_INSERT:
      return Key::Insert;
    case SDLK_DELETE:
      return Key::Delete;
    case SDLK_HOME:
      return Key::Home;
    case SDLK_END:
      return Key::End;
    case SDLK_PAGEUP:
      return Key::PageUp;
    case SDLK_PAGEDOWN:
      return Key::PageDown;
    case SDLK_MINUS:
    case SDLK_KP_MINUS:
      return Key::Minus;
    case SDLK_PLUS:
    case SDLK_KP_PLUS:
      return Key::Plus;
    case SDLK_EQUALS:
      return Key::Equals;
    case SDLK_COMMA:
      return Key::Comma;
    case SDLK_PERIOD:
      return Key::Period;
    case SDLK_SLASH:
      return Key::Slash;
    case SDLK_BACKSLASH:
      return Key::Backslash;
    case SDLK_SEMICOLON:
      return Key::Semicolon;
    case SDLK_QUOTE:
      return Key::Quote;
    case SDLK_LEFTBRACKET:
      return Key::OpenBracket;
    case SDLK_RIGHTBRACKET:
      return Key::CloseBracket;
    case SDLK_BACKQUOTE:
      return Key::Backtick;
    case SDLK_APPLICATION:
      return Key::Menu;
    default:
      return Key::Unknown;
  }
}

// Names the key by position, whatever the layout: on a French layout the key right of Tab gives
// SDLK_a but SDL_SCANCODE_Q, so key_from_sdl() says A and this says Q.
Key physical_from_sdl(SDL_Scancode s) {
  if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z)
    return Key(static_cast<Key::Code>(Key::A + (s - SDL_SCANCODE_A)));
  // Scan codes run from 1 to 9 and then 0, unlike the characters, so 0 needs its own test.
  if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9)
    return Key(static_cast<Key::Code>(Key::Num1 + (s - SDL_SCANCODE_1)));
  if (s == SDL_SCANCODE_0) return Key::Num0;
  // The US layout's keys stand for the positions.
  switch (s) {
    case SDL_SCANCODE_MINUS:
      return Key::Minus;
    case SDL_SCANCODE_EQUALS:
      return Key::Equals;
    case SDL_SCANCODE_COMMA:
      return Key::Comma;
    case SDL_SCANCODE_PERIOD:
      return Key::Period;
    case SDL_SCANCODE_SLASH:
      return Key::Slash;
    case SDL_SCANCODE_BACKSLASH:
      return Key::Backslash;
    case SDL_SCANCODE_SEMICOLON:
      return Key::Semicolon;
    case SDL_SCANCODE_APOSTROPHE:
      return Key::Quote;
    case SDL_SCANCODE_LEFTBRACKET:
      return Key::OpenBracket;
    case SDL_SCANCODE_RIGHTBRACKET:
      return Key::CloseBracket;
    case SDL_SCANCODE_GRAVE:
      return Key::Backtick;
    // These keys' SDL codes are characters, not scan codes.
    case SDL_SCANCODE_TAB:
      return Key::Tab;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      return Key::Enter;
    case SDL_SCANCODE_ESCAPE:
      return Key::Escape;
    case SDL_SCANCODE_BACKSPACE:
      return Key::Backspace;
    case SDL_SCANCODE_SPACE:
      return Key::Space;
    case SDL_SCANCODE_DELETE:
      return Key::Delete;
    default:
      // The macro only sets the bit that marks a key code made from a scan code, which suits
      // arrows, F keys and the keypad; a character key not listed above ends as Unknown.
      return key_from_sdl(SDL_SCANCODE_TO_KEYCODE(s));
  }
}

Modifiers modifiers_from_sdl(Uint16 mod) {
  Modifiers m;
  m.alt = (mod & KMOD_ALT) != 0;
  m.ctrl = (mod & KMOD_CTRL) != 0;
  m.shift = (mod & KMOD_SHIFT) != 0;
  // command mirrors Ctrl; the GUI key is reported only as super.
  m.command = m.ctrl;
  m.super = (mod & KMOD_GUI) != 0;
  return m;
}

namespace {

PointerButton button_from_sdl(Uint8 b) {
  switch (b) {
    case SDL_BUTTON_RIGHT:
      return PointerButton::Secondary;
    case SDL_BUTTON_MIDDLE:
      return PointerButton::Middle;
    case SDL_BUTTON_X1:
      return PointerButton::Extra1;
    case SDL_BUTTON_X2:
      return PointerButton::Extra2;
    // Any button outside the four above counts as primary, the left one included.
    default:
      return PointerButton::Primary;
  }
}

}  // namespace

std::optional<Event> event_from_sdl(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      // Press and release share one shape; the flags after the two keys tell them apart and mark
      // auto-repeat.
      return ev::Key{key_from_sdl(e.key.keysym.sym), physical_from_sdl(e.key.keysym.scancode),
                     e.type == SDL_KEYDOWN, e.key.repeat != 0,
                     modifiers_from_sdl(e.key.keysym.mod)};
    case SDL_TEXTINPUT:
      return ev::Text{e.text.text};
    case SDL_MOUSEMOTION:
      return ev::PointerMoved{{static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)}};
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // SDL's button and wheel events carry no modifiers, so the state SDL holds at this moment is
      // taken.
      return ev::PointerButton{{static_cast<float>(e.button.x), static_cast<float>(e.button.y)},
                               button_from_sdl(e.button.button),
                               e.type == SDL_MOUSEBUTTONDOWN,
                               modifiers_from_sdl(static_cast<Uint16>(SDL_GetModState()))};
    case SDL_MOUSEWHEEL: {
      // A flipped wheel reports reversed amounts; -1 turns them back, so a preciseY of -2 becomes
      // 2.
      const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.f : 1.f;
      return ev::Wheel{{e.wheel.preciseX * flip, e.wheel.preciseY * flip},
                       WheelUnit::Lines,
                       modifiers_from_sdl(static_cast<Uint16>(SDL_GetModState()))};
    }
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          return ev::Focus{true};
        case SDL_WINDOWEVENT_FOCUS_LOST:
          return ev::Focus{false};
        case SDL_WINDOWEVENT_LEAVE:
          return ev::PointerGone{};
        case SDL_WINDOWEVENT_CLOSE:
          return ev::CloseRequested{};
        // SDL sends this in place of the button press when the window's hit test claims it for a
        // drag or resize.
        case SDL_WINDOWEVENT_HIT_TEST:
          return ev::FramePress{e.window.timestamp};
        default:
          return std::nullopt;
      }
    default:
      return std::nullopt;
  }
}

}  // namespace tk::shell
