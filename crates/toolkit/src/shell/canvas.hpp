#pragma once

#include <SDL2/SDL_opengl.h>

#include <vector>

#include "damage.hpp"

namespace tk::shell {

// A window's picture kept between frames in an offscreen framebuffer of the shared context, so
// that a frame can redraw only the part that changed, whatever a swap left in the back buffer, and
// then show the whole picture or that part. A context without framebuffer objects leaves it
// unusable, and windows then draw every frame whole.
class Canvas {
 public:
  Canvas() = default;
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  // Binds the picture for drawing at this size, made anew (and so unknown) when the size
  // changed. False when the context cannot keep one; `fresh` says the picture is unknown.
  bool bind(int width, int height, bool* fresh);
  // Copies the whole picture to the window's back buffer and binds that again.
  void show();
  // Copies only these rectangles (top-down pixels) and binds the back buffer again.
  void show(const std::vector<PixelRect>& parts);
  // Gives the picture back to the context, which must be current.
  void release();

 private:
  GLuint framebuffer_ = 0;
  GLuint texture_ = 0;
  int width_ = 0, height_ = 0;
  bool failed_ = false;
};

}  // namespace tk::shell
