/*
 * Makes the root window first and the OpenGL context on it second, falling back to a context
 * without robust access when the first try fails.
 */
#include "surface.hpp"

namespace tk::shell {

std::expected<Surface, std::string> make_surface(const ViewportBuilder& root, GlVersion gl,
                                                 float scale) {
  // Set before the window is created, since SDL chooses the window's pixel format from them.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, gl.major);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gl.minor);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_ROBUST_ACCESS_FLAG);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_RESET_NOTIFICATION, SDL_GL_CONTEXT_RESET_LOSE_CONTEXT);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  std::string error;
  Surface s;
  // No context exists yet to share, hence the null.
  s.root = NativeWindow::create(root, nullptr, &error, scale);
  if (!s.root) return std::unexpected(error);
  s.gl = SDL_GL_CreateContext(s.root->sdl());
  if (!s.gl) {
    // Robust contexts are not everywhere; a plain one of the same version is enough.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_RESET_NOTIFICATION, SDL_GL_CONTEXT_RESET_NO_NOTIFICATION);
    s.gl = SDL_GL_CreateContext(s.root->sdl());
  }
  if (!s.gl)
    return std::unexpected("could not make an OpenGL " + std::to_string(gl.major) + "." +
                           std::to_string(gl.minor) + " context: " + SDL_GetError());
  SDL_GL_MakeCurrent(s.root->sdl(), s.gl);
  // Swaps do not wait for the display's refresh, so several windows in a frame do not add up their
  // waits.
  SDL_GL_SetSwapInterval(0);
  return s;
}

}  // namespace tk::shell
