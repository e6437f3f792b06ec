#pragma once

#include <SDL2/SDL.h>

#include <expected>
#include <memory>
#include <string>

#include "native_window.hpp"

namespace tk::shell {

// The OpenGL version the windows draw with.
struct GlVersion {
  int major = 3;
  int minor = 0;
};

// The root window and the OpenGL context that every window draws with.
struct Surface {
  std::unique_ptr<NativeWindow> root;
  SDL_GLContext gl = nullptr;
};

// Makes the root from the builder and the context on it, current. The window layer keeps the
// context's attributes per connection, so they are set here each time.
std::expected<Surface, std::string> make_surface(const ViewportBuilder& root, GlVersion gl,
                                                 float scale = 1);

}  // namespace tk::shell
