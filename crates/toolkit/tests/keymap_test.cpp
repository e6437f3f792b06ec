/*
 * Checks how SDL key codes, scancodes and events turn into the toolkit's keys and events. No
 * window or event loop is needed, as the events are filled in by hand and passed straight to the
 * translating functions. An event without a counterpart in the toolkit comes back as none.
 */
#include <gtest/gtest.h>

#include "keymap.hpp"

namespace {

// The key code is what the layout makes of the key, the scancode is its place on the keyboard, and
// the modifiers are a bit mask. Every other field stays zero, SDL's own pressed state included, so
// the translation has to tell a press from a release by the event type.
SDL_Event key_event(SDL_Keycode sym, SDL_Scancode scan, Uint16 mod, bool down = true) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.sym = sym;
  e.key.keysym.scancode = scan;
  e.key.keysym.mod = mod;
  return e;
}

// Return and the keypad's Enter share one name, and a modifier key by itself is "Unknown". F13 is
// listed beside F5 because SDL's codes for F13 and up do not follow on from F12.
TEST(Keymap, SdlKeysBecomeTheProgramsKeyNames) {
  struct Case {
    SDL_Keycode sym;
    const char* name;
  } cases[] = {{SDLK_s, "S"},
               {SDLK_0, "0"},
               {SDLK_9, "9"},
               {SDLK_F5, "F5"},
               {SDLK_F13, "F13"},
               {SDLK_RETURN, "Enter"},
               {SDLK_KP_ENTER, "Enter"},
               {SDLK_UP, "ArrowUp"},
               {SDLK_PAGEDOWN, "PageDown"},
               {SDLK_INSERT, "Insert"},
               {SDLK_ESCAPE, "Escape"},
               {SDLK_LCTRL, "Unknown"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(tk::shell::key_from_sdl(c.sym).name(), c.name);
  }
}

TEST(Keymap, AKeyEventKeepsLayoutKeyPositionAndModifiers) {
  // "Z" typed on a German layout lies where the US "Y" is.
  auto e = tk::shell::event_from_sdl(key_event(SDLK_z, SDL_SCANCODE_Y, KMOD_LCTRL | KMOD_RSHIFT));
  ASSERT_TRUE(e);
  // std::get throws when the event is of another kind, so this line checks the kind as well.
  const auto& k = std::get<tk::ev::Key>(*e);
  EXPECT_EQ(k.key, tk::Key::Z);
  EXPECT_EQ(k.physical, tk::Key::Y);
  EXPECT_TRUE(k.pressed);
  // Left Ctrl and right Shift set the same flags as their twins would: the side is not kept.
  EXPECT_TRUE(k.modifiers.ctrl && k.modifiers.shift && !k.modifiers.alt);
  auto up = tk::shell::event_from_sdl(key_event(SDLK_TAB, SDL_SCANCODE_TAB, 0, false));
  ASSERT_TRUE(up);
  EXPECT_FALSE(std::get<tk::ev::Key>(*up).pressed);
  EXPECT_EQ(std::get<tk::ev::Key>(*up).physical, tk::Key::Tab);
}

// Digits need care here: SDL's scancodes run from 1 to 9 and then 0, so 0 cannot be reached by
// counting down from 1, as it can with key codes.
TEST(Keymap, PhysicalKeysOfEveryKind) {
  struct Case {
    SDL_Scancode scan;
    const char* name;
  } cases[] = {{SDL_SCANCODE_A, "A"},
               {SDL_SCANCODE_0, "0"},
               {SDL_SCANCODE_1, "1"},
               {SDL_SCANCODE_F1, "F1"},
               {SDL_SCANCODE_TAB, "Tab"},
               {SDL_SCANCODE_RETURN, "Enter"},
               {SDL_SCANCODE_ESCAPE, "Escape"},
               {SDL_SCANCODE_SPACE, "Space"},
               {SDL_SCANCODE_DELETE, "Delete"},
               {SDL_SCANCODE_BACKSPACE, "Backspace"},
               {SDL_SCANCODE_LEFT, "ArrowLeft"},
               {SDL_SCANCODE_HOME, "Home"},
               {SDL_SCANCODE_MINUS, "Minus"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(tk::shell::physical_from_sdl(c.scan).name(), c.name);
  }
}

TEST(Keymap, PointerAndWindowEvents) {
  SDL_Event b{};
  b.type = SDL_MOUSEBUTTONDOWN;
  b.button.button = SDL_BUTTON_RIGHT;
  b.button.x = 12;
  b.button.y = 34;
  auto pb = tk::shell::event_from_sdl(b);
  ASSERT_TRUE(pb);
  EXPECT_EQ(std::get<tk::ev::PointerButton>(*pb).button, tk::PointerButton::Secondary);
  // SDL's whole-number coordinates arrive as the same values in floating point, unscaled.
  EXPECT_EQ(std::get<tk::ev::PointerButton>(*pb).pos, (tk::Pos2{12, 34}));

  struct Case {
    Uint8 window_event;
    // Whether the toolkit gets an event at all; a size change yields none.
    bool some;
  } cases[] = {{SDL_WINDOWEVENT_CLOSE, true},      {SDL_WINDOWEVENT_FOCUS_GAINED, true},
               {SDL_WINDOWEVENT_FOCUS_LOST, true}, {SDL_WINDOWEVENT_LEAVE, true},
               {SDL_WINDOWEVENT_HIT_TEST, true},   {SDL_WINDOWEVENT_SIZE_CHANGED, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.window_event));
    SDL_Event w{};
    w.type = SDL_WINDOWEVENT;
    w.window.event = c.window_event;
    EXPECT_EQ(tk::shell::event_from_sdl(w).has_value(), c.some);
  }
  // The table only shows that closing gives some event; this pins which one.
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  EXPECT_TRUE(std::holds_alternative<tk::ev::CloseRequested>(*tk::shell::event_from_sdl(close)));
  // A press the hit test gave to the window manager keeps its time for double-click counting.
  SDL_Event frame{};
  frame.type = SDL_WINDOWEVENT;
  frame.window.event = SDL_WINDOWEVENT_HIT_TEST;
  frame.window.timestamp = 1234;
  // Comparing whole events checks both the kind and that the timestamp 1234 arrives unchanged.
  EXPECT_EQ(*tk::shell::event_from_sdl(frame), tk::Event(tk::ev::FramePress{1234}));
}

}  // namespace
