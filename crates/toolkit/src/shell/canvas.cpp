/*
 * Keeps a window's picture in a texture-backed framebuffer. bind() reuses or rebuilds it and
 * leaves it bound for drawing; show() then copies all or part of it to the back buffer and leaves
 * that bound. The context must be current, for the destructor too while ids are held.
 */
#include "canvas.hpp"

namespace tk::shell {

Canvas::~Canvas() {
  release();
}

void Canvas::release() {
  if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
  if (texture_) glDeleteTextures(1, &texture_);
  // Zeroed ids make a second release, such as the destructor's after an explicit one, do nothing.
  framebuffer_ = texture_ = 0;
  width_ = height_ = 0;
}

bool Canvas::bind(int width, int height, bool* fresh) {
  *fresh = false;
  if (failed_ || width <= 0 || height <= 0) return false;
  if (framebuffer_ && (width != width_ || height != height_)) release();
  if (framebuffer_) {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    return true;
  }
  *fresh = true;
  GLint texture_before = 0;
  // Kept so that the caller's 2D texture binding can be put back.
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture_before);
  glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glBindTexture(GL_TEXTURE_2D, GLuint(texture_before));
  glGenFramebuffers(1, &framebuffer_);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    // Windows then draw every frame whole, straight into their back buffers.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    release();
    // Set for good, so later frames don't try again; release() leaves it alone.
    failed_ = true;
    return false;
  }
  width_ = width, height_ = height;
  return true;
}

void Canvas::show() {
  show({PixelRect{0, 0, width_, height_}});
}

void Canvas::show(const std::vector<PixelRect>& parts) {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  for (const PixelRect& r : parts) {
    // GL counts rows from the bottom: in a picture 100 high, rows 10 to 30 become 70 to 90.
    const int y0 = height_ - r.y1, y1 = height_ - r.y0;
    glBlitFramebuffer(r.x0, y0, r.x1, y1, r.x0, y0, r.x1, y1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace tk::shell
