#pragma once

#include <vector>

#include "damage.hpp"

namespace tk::shell {

// Hands the changed rectangles of a window's back buffer to the window where the current context
// can copy a part of it (GLX_MESA_copy_sub_buffer): Mesa's software path otherwise sends the
// whole picture to the X server on every swap, whatever changed.
class PartPresenter {
 public:
  // Whether `show` works for the window whose drawable is current; looked up on the first call.
  bool available();
  // Copies these rectangles (top-down pixels of a drawable `height` high) from the current back
  // buffer to the window. The rest of the window keeps what it shows.
  void show(const std::vector<PixelRect>& parts, int height) const;

 private:
  void* copy_ = nullptr;  // glXCopySubBufferMESA
  bool looked_ = false;
};

}  // namespace tk::shell
