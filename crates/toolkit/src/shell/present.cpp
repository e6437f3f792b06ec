/*
 * Copies changed rectangles to the window through a GLX extension that is looked up once, with the
 * window's context current. Until available() has found the function, show() does nothing.
 */
#include "present.hpp"

#include <SDL2/SDL_video.h>

#include <GL/glx.h>

#include <string_view>

namespace tk::shell {
namespace {

using CopySubBuffer = void (*)(Display*, GLXDrawable, int, int, int, int);

// Compares whole space-separated names, so a longer name that merely begins with the wanted one
// does not match.
bool has_extension(const char* list, std::string_view name) {
  for (std::string_view rest = list ? list : ""; !rest.empty();) {
    const std::size_t end = rest.find(' ');
    if (rest.substr(0, end) == name) return true;
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return false;
}

}  // namespace

bool PartPresenter::available() {
  if (looked_) return copy_ != nullptr;
  // Set before the checks, so a failed lookup is remembered too.
  looked_ = true;
  // An EGL context leaves no GLX one current: its windows keep the whole swap.
  Display* display = glXGetCurrentDisplay();
  GLXContext context = glXGetCurrentContext();
  if (!display || !context) return false;
  int screen = 0;
  if (glXQueryContext(display, context, GLX_SCREEN, &screen) != Success) return false;
  // The name is checked first because GLX may return a non-null pointer even for a function the
  // driver does not support.
  if (!has_extension(glXQueryExtensionsString(display, screen), "GLX_MESA_copy_sub_buffer"))
    return false;
  copy_ = SDL_GL_GetProcAddress("glXCopySubBufferMESA");
  return copy_ != nullptr;
}

void PartPresenter::show(const std::vector<PixelRect>& parts, int height) const {
  if (!copy_) return;
  Display* display = glXGetCurrentDisplay();
  const GLXDrawable drawable = glXGetCurrentDrawable();
  if (!display || !drawable) return;
  const auto copy = reinterpret_cast<CopySubBuffer>(copy_);
  // The extension counts rows from the bottom, as OpenGL does.
  for (const PixelRect& r : parts)
    if (!r.empty()) copy(display, drawable, r.x0, height - r.y1, r.x1 - r.x0, r.y1 - r.y0);
}

}  // namespace tk::shell
