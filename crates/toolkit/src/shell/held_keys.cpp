#include "held_keys.hpp"

#include <X11/Xlib.h>

namespace tk::shell {

void HeldKeys::let_go(const std::optional<Release>& r) {
  if (r) down_.reset(r->code % down_.size());
}

void HeldKeys::see(const _XEvent& x) {
  from_held_ = false;
  switch (x.type) {
    // Sent right after the focus comes in, with the keys down at that moment: a press read
    // after a busy frame is not taken for one held since before.
    case KeymapNotify:
      down_.reset();
      for (std::size_t code = 0; code < down_.size(); ++code)
        if ((static_cast<unsigned char>(x.xkeymap.key_vector[code / 8]) >> (code % 8)) & 1U)
          down_.set(code);
      released_.reset();
      break;
    case KeyPress: {
      const unsigned code = x.xkey.keycode % down_.size();
      const bool repeat = released_ && released_->code == code && released_->time == x.xkey.time;
      if (!repeat) let_go(released_);
      released_.reset();
      from_held_ = down_.test(code);
      break;
    }
    case KeyRelease:
      let_go(released_);
      released_ = Release{x.xkey.keycode % static_cast<unsigned>(down_.size()), x.xkey.time};
      break;
    default:
      break;
  }
}

}  // namespace tk::shell
