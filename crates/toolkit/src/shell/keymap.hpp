#pragma once

#include <SDL2/SDL.h>

#include "jvr_toolkit/event.hpp"

namespace tk::shell {

Key key_from_sdl(SDL_Keycode code);
Key physical_from_sdl(SDL_Scancode code);
Modifiers modifiers_from_sdl(Uint16 mod);
// SDL's window events as the frame core's; none for those it does not take.
std::optional<Event> event_from_sdl(const SDL_Event& e);

}  // namespace tk::shell
